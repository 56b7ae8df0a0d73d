// SPDX-License-Identifier: GPL-3.0-or-later
// The languages a reading uses: the desktop's mapped to Tesseract's codes,
// those asked checked against the installed ones, and the default's
// missing half said rather than silently left out.
#include "core/text/TextLanguages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace ekx;

// Tables of cases follow the path from a locale to the languages of a reading: a locale string
// becomes a language code, that code and English are matched with the installed set, and the set
// itself comes from the data files of a folder. The first two tests pass the locale and the set as
// arguments, so they depend on no shared state. The last two write environment variables of the
// whole process and leave them unset at the end.
TEST(TextLanguages, DesktopLanguageFromTheLocale)
{
    // The region matters for Chinese, where zh_CN and zh_TW give different codes, but not for
    // French, where fr_FR and fr_CA give the same. "frx" checks that the whole language part is
    // compared: its first two letters alone would give "fra".
    const struct {
        const char* locale;
        const char* code;
    } cases[] = {
        {"fr_FR.UTF-8", "fra"}, {"fr_CA", "fra"},   {"fr", "fra"},        {"fr@euro", "fra"},
        {"en_US.UTF-8", "eng"}, {"de_DE.UTF-8", "deu"}, {"de_CH", "deu"}, {"pt_BR.UTF-8", "por"},
        {"nb_NO.UTF-8", "nor"}, {"zh_CN.UTF-8", "chi_sim"}, {"zh_TW.UTF-8", "chi_tra"},
        {"C", ""},              {"C.UTF-8", ""},     {"POSIX", ""},        {"", ""},
        {"fur_IT", ""},         {"frx", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopLanguage(c.locale), c.code) << c.locale;
}

TEST(TextLanguages, ChoiceAmongTheInstalledOnes)
{
    using Set = std::vector<std::string>;
    const Set both{"eng", "fra"}, all{"deu", "eng", "fra", "spa"};
    const struct {
        const char* wanted;
        Set installed;
        const char* locale;
        const char* languages; // "" when nothing can be read
        const char* missing;
        std::vector<const char*> said; // in the note or the error
        bool usage;
    } cases[] = {
        // The default: the desktop's language (French without one) and English.
        {"", both, "fr_FR.UTF-8", "fra+eng", "", {}, false},
        {"", both, "C", "fra+eng", "", {}, false},
        {"", both, "", "fra+eng", "", {}, false},
        {"", both, "en_GB.UTF-8", "eng", "", {}, false},
        {"", all, "de_DE.UTF-8", "deu+eng", "", {}, false},
        {"", all, "es_ES.UTF-8", "spa+eng", "", {}, false},
        // Half of it installed: read with the other, and said.
        {"", {"eng"}, "fr_FR.UTF-8", "eng", "fra", {"fra", "tesseract-ocr-fra", "eng seulement"}, false},
        {"", {"fra"}, "fr_FR.UTF-8", "fra", "eng", {"eng", "tesseract-ocr-eng", "fra seulement"}, false},
        {"", both, "de_DE.UTF-8", "eng", "deu", {"deu", "tesseract-ocr-deu"}, false},
        // None of it: an error with the packages and what is installed.
        {"", {}, "fr_FR.UTF-8", "", "", {"tesseract-ocr-fra", "tesseract-ocr-eng"}, false},
        {"", {"deu"}, "fr_FR.UTF-8", "", "", {"tesseract-ocr-fra", "deu"}, false},
        {"", {"fra"}, "it_IT", "", "", {"tesseract-ocr-ita", "tesseract-ocr-eng", "fra"}, false},
        // Asked for: each must be installed, in the order given, once.
        {"eng", both, "fr_FR.UTF-8", "eng", "", {}, false},
        {"fra+deu", all, "C", "fra+deu", "", {}, false},
        {"deu+fra+deu", all, "C", "deu+fra", "", {}, false},
        {"xyz", both, "C", "", "", {"« xyz »", "eng, fra"}, true},
        {"fra+deu", both, "C", "", "", {"« deu »", "tesseract-ocr-deu", "eng, fra"}, true},
        {"chi_sim", both, "C", "", "", {"tesseract-ocr-chi-sim"}, true},
        {"fra++eng", both, "C", "", "", {"fra++eng"}, true},
        {"+", both, "C", "", "", {"« + »"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.wanted) + " / " + c.locale);
        const LanguageChoice choice = ChooseLanguages(c.wanted, c.installed, c.locale);
        EXPECT_EQ(choice.languages, c.languages);
        EXPECT_EQ(choice.missing, c.missing);
        // The languages column tells whether an error is due: it is "" for "xyz", so the error
        // must have text, and "fra+eng" for a plain default, so the error must be empty.
        EXPECT_EQ(choice.error.empty(), *c.languages != '\0') << choice.error;
        // Rows that end in an error have "" as missing, so they must carry no note: a note goes
        // with a reading that still takes place.
        EXPECT_EQ(choice.note.empty(), *c.missing == '\0') << choice.note;
        EXPECT_EQ(choice.usage, c.usage);
        // No row has both texts, so this is whichever message was given.
        const std::string said = choice.error + choice.note;
        for (const char* word : c.said)
            EXPECT_NE(said.find(word), std::string::npos) << word << " not in: " << said;
    }
}

TEST(TextLanguages, InstalledAreTheLanguageDataFiles)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("ekx-tessdata-" + std::to_string(::getpid()));
    fs::create_directories(dir / "configs");
    // A folder with the right ending must not count as a data file.
    fs::create_directories(dir / "dir.traineddata");
    // Three of these are languages. osd.traineddata is Tesseract's orientation and script data,
    // ".traineddata" has no name before the ending, and "deu.traineddata.bak" does not end with
    // it.
    for (const char* name : {"fra.traineddata", "eng.traineddata", "chi_sim.traineddata", "osd.traineddata",
                             ".traineddata", "pdf.ttf", "deu.traineddata.bak"})
        std::ofstream(dir / name) << "x";
    // The result is sorted, not in the order the files were made.
    EXPECT_EQ(InstalledLanguages(dir.string()), (std::vector<std::string>{"chi_sim", "eng", "fra"}));
    EXPECT_TRUE(InstalledLanguages((dir / "none").string()).empty());

    // Tesseract's variable names the only folder: one without data is none.
    ::setenv("TESSDATA_PREFIX", dir.c_str(), 1);
    EXPECT_EQ(LanguageDataFolder(), dir.string());
    ::setenv("TESSDATA_PREFIX", (dir / "configs").c_str(), 1);
    EXPECT_EQ(LanguageDataFolder(), "");
    ::unsetenv("TESSDATA_PREFIX");
    fs::remove_all(dir);
}

TEST(TextLanguages, MessagesLocaleFollowsThePrecedence)
{
    // nullptr leaves a variable unset and "" sets it to nothing; both pass the choice on to the
    // next variable.
    const struct {
        const char *all, *messages, *lang, *expected;
    } cases[] = {
        {"de_DE.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"},
        {nullptr, "fr_FR.UTF-8", "en_US.UTF-8", "fr_FR.UTF-8"},
        {"", "", "en_US.UTF-8", "en_US.UTF-8"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        // All three are set or unset in each round, so no row sees values of the row before.
        for (const auto& [name, value] : {std::pair{"LC_ALL", c.all}, std::pair{"LC_MESSAGES", c.messages},
                                          std::pair{"LANG", c.lang}})
            value ? ::setenv(name, value, 1) : ::unsetenv(name);
        EXPECT_EQ(MessagesLocale(), c.expected);
    }
}
