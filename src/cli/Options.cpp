// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Options.h"

#include "cli/Help.h"
#include "cli/Output.h"
#include "core/Errors.h"
#include "core/HideZone.h"
#include "core/Quoted.h"
#include "core/app/WorkingDir.h"
#include "core/settings/IniFile.h"
#include "core/text/TextLanguages.h"

#include <algorithm>
#include <string>
#include <utility>

namespace ekx {

namespace {

constexpr OptionRow kOptions[] = {
    {"f", "fullscreen", nullptr}, {"a", "activewindow", nullptr}, {"r", "region", "X,Y,L,H"},
    {"s", "select", nullptr},     {nullptr, "screen", "NOM|N"},  {nullptr, "all-screens", nullptr},
    {nullptr, "list-screens", nullptr}, {"d", "delay", "SECONDES"}, {"p", "pointer", nullptr},
    {"w", "width", "N"},          {"o", "output", "FICHIER"},    {nullptr, "png8", nullptr},
    {nullptr, "png-level", "N"},  {"q", "quality", "N"},         {nullptr, "folder", "DOSSIER"},
    {nullptr, "name", "BASE"},    {"c", "clipboard", nullptr},   {"e", "edit", nullptr},
    {nullptr, "no-notify", nullptr}, {nullptr, "hide", "X,Y,L,H", true}, {nullptr, "pixelate", "X,Y,L,H", true},
    {nullptr, "text", nullptr},   {nullptr, "lang", "LANGUES"},
    {"h", "help", nullptr},       {"v", "version", nullptr},
};

// The table's row of a name it holds.
std::size_t Row(const char* name) { return *OptionIndex(kOptions, name); }

// The capture each option asks for; one of them, exactly.
const std::pair<const char*, CaptureKind> kCaptureOptions[] = {
    {"fullscreen", CaptureKind::Desktop}, {"activewindow", CaptureKind::ActiveWindow},
    {"region", CaptureKind::Region},      {"select", CaptureKind::Select},
    {"screen", CaptureKind::Screen},      {"all-screens", CaptureKind::AllScreens},
};

// The whole numbers, checked against their limits in this order.
struct NumberOption {
    const char* name;
    int min, max;
    const char* invalid; // the message: invalid, the value quoted, then limits
    const char* limits;
    void (*set)(CaptureRequest&, int);
};

const NumberOption kNumberOptions[] = {
    {"delay", 0, kMaxDelaySeconds, "délai invalide ", " : un nombre entier de secondes de 0 à 20.",
     [](CaptureRequest& r, int v) { r.delaySeconds = v; }},
    {"width", 1, kMaxCoordinate, "largeur invalide ", " : un nombre de pixels de 1 à 32767.",
     [](CaptureRequest& r, int v) { r.width = v; }},
    {"quality", 1, 100, "qualité JPEG invalide ", " : un nombre de 1 à 100.",
     [](CaptureRequest& r, int v) { r.quality = v; }},
    {"png-level", kMinQuickPngLevel, kMaxQuickPngLevel, "niveau de compression PNG invalide ",
     " : un nombre de 0 à 12.", [](CaptureRequest& r, int v) { r.pngLevel = v; }},
};

// The options given, asked for by their long names.
struct Given {
    const Arguments& args;
    bool isSet(const char* name) const { return args.given[Row(name)] > 0; }
    // The last value given.
    std::string value(const char* name) const
    {
        const std::vector<std::string>& all = args.values[Row(name)];
        return all.empty() ? std::string() : all.back();
    }
    const std::vector<std::string>& values(const char* name) const { return args.values[Row(name)]; }
};

// What may go with a picture file's --text: nothing about a capture.
bool OnlyTextOptions(const Arguments& args)
{
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
        const std::string_view name = kOptions[i].name;
        if (args.given[i] && name != "text" && name != "clipboard" && name != "no-notify" && name != "lang")
            return false;
    }
    return true;
}

// The reader's refusals, help, version, repeated values and file
// arguments. Returns the exit status when the program is done (help,
// version); nothing when the options go on to be read (or plan.openFile is
// set).
std::optional<int> ReadOptions(const Arguments& args, Plan& plan)
{
    if (!args.unknown.empty()) {
        const std::string& name = args.unknown.front();
        throw UsageError("option inconnue " + Quoted((name.size() == 1 ? "-" : "--") + name)
                         + " (voir ekranix --help).");
    }
    // The only other refusal: an option that takes a value came last (or a
    // flag was given one).
    if (args.badValue)
        throw UsageError("valeur manquante après " + Quoted(*args.badValue) + ".");
    if (args.given[Row("help")])
        return PrintHelp();
    if (args.given[Row("version")])
        return PrintVersion();
    // One value each: of two, which one was meant?
    for (std::size_t i = 0; i < std::size(kOptions); ++i)
        if (const OptionRow& o = kOptions[i]; o.valueName && !o.repeats && args.values[i].size() > 1) {
            const std::string names = o.shortName ? "-" + std::string(o.shortName) + ", --" + o.name
                                                  : "--" + std::string(o.name);
            throw UsageError("option " + Quoted(names) + " donnée plusieurs fois : elle ne prend qu'une valeur.");
        }
    if (const std::vector<std::string>& files = args.files; !files.empty()) {
        // Picture files alone: the first opened in the window, to annotate
        // (a file manager may hand over several at once). One window, one picture.
        if (!args.anyOption()) {
            plan.openFile = files.front();
            if (plan.openFile.empty())
                throw UsageError("nom de fichier vide (voir ekranix --help).");
            if (files.size() > 1)
                Note(std::to_string(files.size()) + " fichiers donnés : seul le premier, " + Quoted(files.front())
                     + ", est ouvert.");
            return std::nullopt;
        }
        // "ekranix FICHIER --text": the text of a picture file, printed or copied.
        if (args.given[Row("text")] && files.size() == 1 && OnlyTextOptions(args)) {
            plan.textFile = files.front();
            if (plan.textFile.empty())
                throw UsageError("nom de fichier vide (voir ekranix --help).");
            plan.request.text = true;
            plan.request.clipboard = args.given[Row("clipboard")] > 0;
            plan.notify = args.given[Row("no-notify")] == 0;
            return std::nullopt;
        }
        throw UsageError("argument inattendu " + Quoted(files.size() == 1 ? files.front() : files.at(1))
                         + " (voir ekranix --help).");
    }
    return std::nullopt;
}

// Which capture, of what, after what delay.
void ParseCapture(const Given& given, CaptureRequest& r)
{
    int kinds = 0;
    for (const auto& [name, kind] : kCaptureOptions)
        if (given.isSet(name))
            ++kinds, r.kind = kind;
    if (kinds == 0)
        throw UsageError("indiquez une capture : -f, -a, -r, -s, --screen ou --all-screens (voir ekranix --help).");
    if (kinds > 1)
        throw UsageError("une seule capture à la fois : -f, -a, -r, -s, --screen ou --all-screens.");
    if (given.isSet("screen")) {
        r.screen = given.value("screen");
        if (r.screen.empty())
            throw UsageError("nom d'écran vide après --screen (voir ekranix --list-screens).");
    }
    if (given.isSet("region")) {
        const std::string text = given.value("region");
        const auto rect = ParseRegion(text);
        if (!rect)
            throw UsageError("rectangle invalide " + Quoted(text)
                             + " : X,Y,LARGEUR,HAUTEUR ou LARGEURxHAUTEUR+X+Y attendu, en pixels, "
                               "largeur et hauteur d'au moins 1.");
        r.region = *rect;
    }
    r.pointer = given.isSet("pointer");
    for (const NumberOption& o : kNumberOptions) {
        if (!given.isSet(o.name))
            continue;
        const std::string text = given.value(o.name);
        const auto value = ParseIntInRange(text, o.min, o.max);
        if (!value)
            throw UsageError(o.invalid + Quoted(text) + o.limits);
        o.set(r, *value);
    }
}

// Where the picture goes: a file, numbered names in a folder, the
// clipboard, the window, else the Pictures folder.
void ParseDestinations(const Given& given, Plan& plan)
{
    CaptureRequest& r = plan.request;
    r.png8 = given.isSet("png8");
    if (given.isSet("output")) {
        r.output = given.value("output");
        if (r.output.empty())
            throw UsageError("nom de fichier vide après -o.");
        if (r.output == "-") {
            plan.outputFormat = ImageFormat::Png;
        } else {
            const auto format = FormatOfFile(r.output);
            if (!format)
                throw UsageError("format inconnu pour " + Quoted(given.value("output"))
                                 + " : l'extension doit être .png, .jpg, .jpeg ou .bmp.");
            plan.outputFormat = *format;
        }
    }
    if (given.isSet("folder") != given.isSet("name"))
        throw UsageError("--folder et --name vont ensemble : le dossier et la base des noms numérotés.");
    if (given.isSet("folder")) {
        r.folder = given.value("folder");
        r.name = given.value("name");
        if (r.folder.empty())
            throw UsageError("dossier vide après --folder.");
        // The base is a file name, never a way out of the folder.
        if (r.name.empty() || r.name.find('/') != std::string::npos || r.name == "." || r.name == "..")
            throw UsageError("nom de base invalide " + Quoted(given.value("name"))
                             + " : un nom de fichier non vide, sans « / ».");
    }
    r.clipboard = given.isSet("clipboard");
    r.edit = given.isSet("edit");
    plan.notify = !given.isSet("no-notify");
    for (const char* option : {"hide", "pixelate"})
        for (const std::string& value : given.values(option)) {
            const auto zone = ParseZone(value);
            if (!zone)
                throw UsageError("zone invalide " + Quoted(value) + " après --" + option
                                 + " : X,Y,LARGEUR,HAUTEUR ou LARGEURxHAUTEUR+X+Y attendu, en "
                                   "pixels de la capture, largeur et hauteur d'au moins 1.");
            (option[0] == 'h' ? r.hide : r.pixelate).push_back(*zone);
        }
    r.text = given.isSet("text");
    if (r.text && r.output == "-")
        throw UsageError("--text et -o - écrivent tous deux sur la sortie standard : donnez un fichier à -o.");
    // No destination: the Pictures folder, as a key bound to the capture wants;
    // the text alone needs none.
    r.pictures = r.output.empty() && r.folder.empty() && !r.clipboard && !r.edit && !r.text;
}

// The settings file gives the format of numbered names and the default
// quality; --png8 and --png-level need a PNG to apply to.
void ParseFormats(Plan& plan)
{
    const CaptureRequest& r = plan.request;
    StoredOptions stored;
    const bool jpegOut = !r.output.empty() && plan.outputFormat == ImageFormat::Jpeg;
    const bool named = !r.folder.empty() || r.pictures; // names of ours, in the settings' format
    if (named || (!r.quality && jpegOut))
        stored = ReadStoredOptions(IniFile(SettingsFilePath()));
    if (named) {
        const auto format = StoredFormat(stored);
        if (!format)
            throw Error("aucun format d'enregistrement n'est choisi dans les réglages ("
                        + QuotedName(SettingsFilePath())
                        + ") : choisissez-en un dans la fenêtre des réglages, ou utilisez -o.");
        plan.folderFormat = *format;
    }
    plan.quality = r.quality ? *r.quality : std::clamp(stored.jpg_compression, 1, 100);

    if (r.png8) {
        const bool pngOut = !r.output.empty() && plan.outputFormat == ImageFormat::Png;
        const bool pngFolder = named && plan.folderFormat != ImageFormat::Jpeg
            && plan.folderFormat != ImageFormat::Bmp;
        if (!pngOut && !pngFolder)
            throw UsageError("--png8 ne s'applique qu'à une sortie PNG.");
        if (pngOut)
            plan.outputFormat = ImageFormat::Png8;
        if (pngFolder)
            plan.folderFormat = ImageFormat::Png8;
    }
    if (r.pngLevel) {
        auto isPng = [](ImageFormat f) { return f == ImageFormat::Png || f == ImageFormat::Png8; };
        if (!(!r.output.empty() && isPng(plan.outputFormat)) && !(named && isPng(plan.folderFormat)))
            throw UsageError("--png-level ne s'applique qu'à une sortie PNG.");
        plan.pngLevel = *r.pngLevel;
    }
}

// The languages of --text: --lang, else the settings', else the desktop's
// with English. Checked before any capture.
void ParseLanguages(const Arguments& args, Plan& plan)
{
    const std::vector<std::string>& lang = args.values[Row("lang")];
    if (!plan.request.text) {
        if (!lang.empty())
            throw UsageError("--lang ne s'applique qu'à --text.");
        return;
    }
    if (!lang.empty() && lang.back().empty())
        throw UsageError("--lang sans langue : donnez des codes de Tesseract séparés par +, comme fra+eng.");
    const std::string wanted =
        lang.empty() ? ReadStoredOptions(IniFile(SettingsFilePath())).langues_texte : lang.back();
    const LanguageChoice choice = ChooseInstalledLanguages(wanted);
    if (!choice.error.empty()) {
        if (!lang.empty())
            throw UsageError(choice.error);
        if (!wanted.empty())
            throw Error(choice.error.substr(0, choice.error.size() - 1) + " (réglage langues_texte de "
                        + QuotedName(SettingsFilePath()) + ").");
        throw Error(choice.error);
    }
    plan.textLanguages = choice.languages;
    plan.languagesNote = choice.note;
}

} // namespace

std::span<const OptionRow> CommandLineOptions() { return kOptions; }

std::optional<int> Parse(int argc, char** argv, Plan& plan)
{
    const Arguments args = ReadArguments(kOptions, argc, argv);
    if (const auto status = ReadOptions(args, plan); status || !plan.openFile.empty())
        return status;
    if (!plan.textFile.empty()) {
        ParseLanguages(args, plan);
        return std::nullopt;
    }
    const Given given{args};
    if (given.isSet("list-screens")) {
        plan.listScreens = true;
        return std::nullopt;
    }
    ParseCapture(given, plan.request);
    ParseDestinations(given, plan);
    ParseFormats(plan);
    ParseLanguages(args, plan);
    return std::nullopt;
}

} // namespace ekx
