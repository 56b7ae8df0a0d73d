// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/TextLanguages.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace ekx {

namespace {

constexpr std::string_view kSuffix = ".traineddata";

// ISO 639-1 (with the territory where it decides the script) to Tesseract.
struct Code {
    const char* locale;
    const char* tesseract;
};
// DesktopLanguage takes the first match, so the entries with a territory must stand before the
// plain one. "zh_TW.UTF-8" also matches "zh" (the next character is '_') and would give chi_sim if
// "zh" came first.
constexpr Code kCodes[] = {
    {"zh_TW", "chi_tra"}, {"zh_HK", "chi_tra"}, {"zh", "chi_sim"}, {"af", "afr"}, {"ar", "ara"},
    {"be", "bel"},        {"bg", "bul"},        {"bn", "ben"},     {"br", "bre"}, {"bs", "bos"},
    {"ca", "cat"},        {"cs", "ces"},        {"cy", "cym"},     {"da", "dan"}, {"de", "deu"},
    {"el", "ell"},        {"en", "eng"},        {"eo", "epo"},     {"es", "spa"}, {"et", "est"},
    {"eu", "eus"},        {"fa", "fas"},        {"fi", "fin"},     {"fr", "fra"}, {"ga", "gle"},
    {"gl", "glg"},        {"he", "heb"},        {"hi", "hin"},     {"hr", "hrv"}, {"hu", "hun"},
    {"id", "ind"},        {"is", "isl"},        {"it", "ita"},     {"ja", "jpn"}, {"ko", "kor"},
    {"lb", "ltz"},        {"lt", "lit"},        {"lv", "lav"},     {"mk", "mkd"}, {"ms", "msa"},
    {"mt", "mlt"},        {"nb", "nor"},        {"nl", "nld"},     {"nn", "nor"}, {"no", "nor"},
    {"oc", "oci"},        {"pl", "pol"},        {"pt", "por"},     {"ro", "ron"}, {"ru", "rus"},
    {"sk", "slk"},        {"sl", "slv"},        {"sq", "sqi"},     {"sr", "srp"}, {"sv", "swe"},
    {"th", "tha"},        {"tr", "tur"},        {"uk", "ukr"},     {"vi", "vie"},
};

// Empty pieces are kept, so that ChooseLanguages can reject a malformed list: "fra++eng" gives
// "fra", "" and "eng".
std::vector<std::string> Split(const std::string& languages)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // The test is <= so that a trailing '+' counts. For "fra+" the second pass starts at 4, the
    // size, and adds an empty piece; start then becomes 5 and the loop ends.
    while (start <= languages.size()) {
        std::size_t end = languages.find('+', start);
        if (end == std::string::npos)
            end = languages.size();
        out.push_back(languages.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string Joined(const std::vector<std::string>& items, const char* between)
{
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : between) + item;
    return out;
}

bool Has(const std::vector<std::string>& installed, const std::string& language)
{
    return std::find(installed.begin(), installed.end(), language) != installed.end();
}

// Debian package names can't hold an underscore: "chi_sim" becomes "tesseract-ocr-chi-sim".
std::string Package(const std::string& language)
{
    std::string name = language;
    std::replace(name.begin(), name.end(), '_', '-');
    return "tesseract-ocr-" + name;
}

} // namespace

// A folder counts only when InstalledLanguages finds a language in it, so one that holds just
// osd.traineddata is passed over like an empty one.
std::string LanguageDataFolder()
{
    namespace fs = std::filesystem;
    // Tesseract's own variable, where it is set, names the only folder.
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix)
        return InstalledLanguages(prefix).empty() ? std::string() : std::string(prefix);
    // The first folder with a language wins and the rest are not merged in, so the order here
    // decides which installation is used.
    for (const char* dir : {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata",
                            "/usr/share/tessdata", "/usr/local/share/tessdata"})
        if (!InstalledLanguages(dir).empty())
            return dir;
    return {};
}

std::vector<std::string> InstalledLanguages(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> languages;
    std::error_code ec;
    // The error_code forms make a missing or unreadable folder give an empty list instead of an
    // exception. An entry whose type can't be read is skipped, and increment sets ec afresh before
    // the loop tests it.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A file named just ".traineddata" would give an empty language, hence <= and not <.
        // "fra.traineddata" has 15 characters, 12 of them the suffix, which leaves "fra".
        if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix) || !it->is_regular_file(ec))
            continue;
        const std::string language = name.substr(0, name.size() - kSuffix.size());
        if (language != "osd")
            languages.push_back(language);
    }
    // Directory order is unspecified; sorting keeps the list shown in the messages stable.
    std::sort(languages.begin(), languages.end());
    return languages;
}

std::string DesktopLanguage(const std::string& locale)
{
    for (const Code& code : kCodes) {
        const std::string_view prefix = code.locale;
        // "fr" matches "fr", "fr_FR.UTF-8", "fr@euro"; not "fur".
        if (locale.starts_with(prefix)
            && (locale.size() == prefix.size() || std::string_view("_.@").find(locale[prefix.size()]) != std::string_view::npos))
            return code.tesseract;
    }
    return {};
}

std::string MessagesLocale()
{
    // This is the precedence POSIX gives these variables. One set to an empty value counts as
    // unset, so the next is tried.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return {};
}

// Works from its arguments alone and reads neither disk nor environment. Languages asked for are
// all or nothing: the first bad one ends in an error. The default is lenient: it reads with
// whichever of its languages are present and puts the absent one in note.
LanguageChoice ChooseLanguages(const std::string& wanted, const std::vector<std::string>& installed,
                               const std::string& locale)
{
    LanguageChoice choice;
    const std::string list = installed.empty() ? std::string("aucune") : Joined(installed, ", ");
    if (!wanted.empty()) {
        std::vector<std::string> asked;
        for (const std::string& language : Split(wanted)) {
            if (language.empty()) {
                choice.error = "liste de langues mal formée : « " + wanted
                               + " » (des codes de Tesseract séparés par +, comme fra+eng).";
                choice.usage = true;
                return choice;
            }
            if (!Has(installed, language)) {
                choice.error = "la langue « " + language
                               + " » n'est pas installée pour la reconnaissance du texte (paquet " + Package(language)
                               + ") ; langues installées : " + list + ".";
                choice.usage = true;
                return choice;
            }
            // A repeated language is dropped and the order of first mention kept: "fra+eng+fra"
            // becomes "fra+eng".
            if (std::find(asked.begin(), asked.end(), language) == asked.end())
                asked.push_back(language);
        }
        choice.languages = Joined(asked, "+");
        return choice;
    }
    std::string desktop = DesktopLanguage(locale);
    if (desktop.empty())
        desktop = "fra";
    std::vector<std::string> defaults{desktop};
    // Under "en_GB.UTF-8" the desktop's language is already eng, and adding it again would give
    // "eng+eng".
    if (desktop != "eng")
        defaults.push_back("eng");
    std::vector<std::string> present, missing;
    // The conditional yields a reference to one of the two vectors, so each language is pushed
    // into the right one, the desktop's before English.
    for (const std::string& language : defaults)
        (Has(installed, language) ? present : missing).push_back(language);
    // Reached even when other languages are installed: with "de_DE.UTF-8" and only spa present,
    // the message names the packages for deu and eng and offers spa. usage stays false, as nothing
    // was asked for.
    if (present.empty()) {
        std::string packages;
        for (const std::string& language : defaults)
            packages += (packages.empty() ? "" : " et ") + Package(language);
        choice.error = "aucune langue n'est installée pour la reconnaissance du texte en " + Joined(defaults, "+")
                       + " : installez " + packages + (installed.empty() ? "" : ", ou choisissez une des langues installées : " + list) + ".";
        return choice;
    }
    // At most one can be missing here, since defaults holds two at most and one is present;
    // front() therefore names them all.
    if (!missing.empty())
        choice.missing = missing.front();
    if (!missing.empty())
        choice.note = "la langue " + missing.front() + " n'est pas installée (paquet " + Package(missing.front())
                      + ") : texte lu en " + Joined(present, "+") + " seulement.";
    choice.languages = Joined(present, "+");
    return choice;
}

// Nothing is cached, so each call sees the languages installed at that moment. Without a data
// folder the path is empty, which lists as no languages and ends in an error.
LanguageChoice ChooseInstalledLanguages(const std::string& wanted)
{
    return ChooseLanguages(wanted, InstalledLanguages(LanguageDataFolder()), MessagesLocale());
}

} // namespace ekx
