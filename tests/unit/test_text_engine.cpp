// SPDX-License-Identifier: GPL-3.0-or-later
// The text reader on pictures whose text is known: drawn by an independent
// renderer (ImageMagick's convert, with a common font) at 100 % and 200 %.
#include "core/Bmp.h"
#include "core/text/TextEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ekx;

namespace {

// The sentence is dense with accents (é, è, ê, à, ç, û), so a reader working without French data
// would be unlikely to return it exactly.
const char* const kSentence = "L'élève a noté à côté de la fenêtre déjà ouverte que le français reçu était très précis";

// Renders text with ImageMagick into a 24-bit BMP and reads it back.
Bitmap Rendered(const std::string& text, int pointSize, const std::filesystem::path& dir)
{
    const auto bmp = dir / "text.bmp";
    // The canvas and the text position grow with the point size, so both scales have the same
    // layout: 660 × 88 with the text at (11, 33) for 11 points, and twice that for 22.
    const std::string size = std::to_string(pointSize * 60) + "x" + std::to_string(pointSize * 8);
    const std::string points = std::to_string(pointSize);
    const std::string at = "+" + std::to_string(pointSize) + "+" + std::to_string(pointSize * 3);
    const std::string out = "BMP3:" + bmp.string();
    // The arguments go to the program directly, without a shell, so the apostrophe and accents in
    // the text need no quoting. The pointers refer to the named strings above, which must outlive
    // the spawn. TrueColor keeps a black and white drawing from being stored with a colour table.
    const char* argv[] = {"convert", "-size", size.c_str(), "xc:white", "-font", "DejaVu-Sans", "-pointsize",
                          points.c_str(), "-fill", "black", "-annotate", at.c_str(), text.c_str(), "-type",
                          "TrueColor", out.c_str(), nullptr};
    pid_t pid = 0;
    int status = 0;
    // A missing program, a failed wait, a non-zero exit and death by a signal all end in an empty
    // bitmap, which the callers take as a reason to skip.
    if (::posix_spawnp(&pid, "convert", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0
        || ::waitpid(pid, &status, 0) != pid || status != 0)
        return {};
    return LoadBmpFile(bmp.string());
}

// Word F1 of a reading against the true text: words in any order, each
// counted as many times as it occurs.
double WordF1(const std::string& truth, const std::string& read)
{
    // Words are split at white space only, so punctuation stays attached: "soir." and "soir" count
    // as different words.
    auto words = [](const std::string& text) {
        std::map<std::string, int> counts;
        std::istringstream in(text);
        for (std::string word; in >> word;)
            ++counts[word];
        return counts;
    };
    const auto expected = words(truth), got = words(read);
    int common = 0, totalExpected = 0, totalGot = 0;
    for (const auto& [word, n] : expected) {
        totalExpected += n;
        // The smaller of the two counts is taken, so a word read more often than it occurs earns
        // nothing extra. For truth "a b b" and reading "b b b c", common is 2, precision 2/4,
        // recall 2/3, and the score 4/7, about 0.57.
        if (const auto it = got.find(word); it != got.end())
            common += std::min(n, it->second);
    }
    for (const auto& [word, n] : got)
        totalGot += n;
    // Leaving here also covers an empty reading, where totalGot is 0 and the precision below would
    // divide by zero.
    if (common == 0)
        return 0;
    const double precision = double(common) / totalGot, recall = double(common) / totalExpected;
    return 2 * precision * recall / (precision + recall);
}

// No language is named, so the request's default applies; ReadText is called directly where a test
// chooses the languages.
TextReply Read(const Bitmap& picture, int dpi)
{
    return ReadText(TextRequestOf(picture, dpi));
}

} // namespace

TEST(TextEngine, ReadsAFrenchSentenceAtBothScales)
{
    const auto dir = std::filesystem::temp_directory_path() / ("ekx-text-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The resolution doubles along with the point size, so both rounds describe text of the same
    // physical size on a normal and on a 200 % screen.
    for (const auto& [points, dpi] : {std::pair{11, 96}, std::pair{22, 192}}) {
        SCOPED_TRACE(points);
        const Bitmap picture = Rendered(kSentence, points, dir);
        if (picture.empty())
            GTEST_SKIP() << "ImageMagick's convert cannot draw the text";
        const TextReply reply = Read(picture, dpi);
        ASSERT_EQ(reply.status, TextReply::Read) << reply.message;
        // The reply ends each line of text with a newline, the last one included, which the source
        // sentence does not have.
        EXPECT_EQ(reply.text, std::string(kSentence) + "\n");
        EXPECT_EQ(reply.lines, 1);
    }
    std::filesystem::remove_all(dir);
}

TEST(TextEngine, ABlankPictureHasNoText)
{
    Bitmap blank(640, 480);
    blank.fill(0xFFFFFF);
    const TextReply reply = Read(blank, 96);
    // Finding nothing is a successful reading with empty text and no lines, not an error status.
    EXPECT_EQ(reply.status, TextReply::Read);
    EXPECT_EQ(reply.text, "");
    EXPECT_EQ(reply.lines, 0);
}

TEST(TextEngine, NoLanguageDataIsSaidWithThePackage)
{
    // The default is the desktop's language: French here.
    ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
    ::setenv("TESSDATA_PREFIX", "/nonexistent", 1);
    Bitmap blank(8, 8);
    // Both variables must be in place during this call and are removed before the checks, so that
    // later tests in the same process find the real language data again.
    const TextReply reply = Read(blank, 96);
    ::unsetenv("TESSDATA_PREFIX");
    ::unsetenv("LC_ALL");
    EXPECT_EQ(reply.status, TextReply::NoLanguageData);
    // The message has to name the package to install, and its ending "fra" follows from the fr_FR
    // locale set above.
    EXPECT_NE(reply.message.find("tesseract-ocr-fra"), std::string::npos);
}

// The languages of the request are the ones read: English alone reads an
// English sentence; one not installed is refused by name, nothing read.
TEST(TextEngine, ReadsInTheLanguagesAsked)
{
    const auto dir = std::filesystem::temp_directory_path() / ("ekx-text-lang-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string english = "The quick brown fox jumps over the lazy dog near the river bank";
    const Bitmap picture = Rendered(english, 14, dir);
    // The picture is already in memory, so the directory can go before the skip below leaves the
    // test.
    std::filesystem::remove_all(dir);
    if (picture.empty())
        GTEST_SKIP() << "ImageMagick's convert cannot draw the text";
    // The last column is used only for refusals: the missing language as the message must quote
    // it. In "eng+qqq" one missing language is enough to refuse the whole request, even though the
    // other can be read.
    const struct {
        const char* languages;
        TextReply::Status status;
        const char* said;
    } cases[] = {{"eng", TextReply::Read, ""},
                 {"eng+fra", TextReply::Read, ""},
                 {"xyz", TextReply::NoLanguageData, "« xyz »"},
                 {"eng+qqq", TextReply::NoLanguageData, "« qqq »"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.languages);
        const TextReply reply = ReadText(TextRequestOf(picture, 96, c.languages));
        EXPECT_EQ(reply.status, c.status) << reply.message;
        if (c.status == TextReply::Read)
            EXPECT_EQ(reply.text, english + "\n");
        else
            EXPECT_NE(reply.message.find(c.said), std::string::npos) << reply.message;
        // The note must stay empty for refusals too: the reason belongs in message alone.
        EXPECT_TRUE(reply.note.empty()) << reply.note;
    }
}

// A page of small screen text (DejaVu Sans Mono from fonts-dejavu-core,
// drawn by ImageMagick at 9 and 12 pixels, as a terminal shows it): read
// nearly as well as larger text. Read at its own size, the 9-pixel page
// scores 0.86, the 12-pixel one 0.91; enlarged, 0.97 and 0.98: the bars
// sit between.
TEST(TextEngine, ReadsSmallScreenText)
{
    // The font is given as a file, not by name as in Rendered, because the scores hold for these
    // exact letter shapes. A missing font therefore fails the test instead of skipping it.
    const char* const font = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    ASSERT_TRUE(std::filesystem::exists(font)) << "fonts-dejavu-core is installed";
    const std::string page = "Le rapport annuel présente les résultats obtenus par chaque équipe au cours\n"
                             "de l'exercice écoulé. Les ventes ont progressé de douze pour cent en France\n"
                             "et de huit pour cent dans le reste de l'Europe, malgré un contexte difficile.\n"
                             "Configuration du serveur : le fichier principal se trouve dans le dossier\n"
                             "des paramètres ; redémarrez le service après chaque modification importante.\n"
                             "The build finished with three warnings and no errors after twelve minutes.\n"
                             "Please check the log files before you merge the branch into the main line.\n"
                             "Réunion prévue mardi prochain à quatorze heures dans la grande salle du rez\n"
                             "de chaussée ; merci de confirmer votre présence avant vendredi soir.\n"
                             "Volume disponible : quarante gigaoctets sur le disque système principal.";
    const auto dir = std::filesystem::temp_directory_path() / ("ekx-small-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const auto& [pixels, bar] : {std::pair{9, 0.88}, std::pair{12, 0.95}}) {
        SCOPED_TRACE(pixels);
        const auto bmp = dir / "page.bmp";
        // The canvas follows the letter size so that all ten lines fit: 450 × 144 for 9 pixels and
        // 600 × 192 for 12.
        const std::string size = std::to_string(pixels * 50) + "x" + std::to_string(pixels * 16);
        const std::string points = std::to_string(pixels);
        const std::string at = "+8+" + std::to_string(pixels * 2);
        const std::string out = "BMP3:" + bmp.string();
        // At 72 dots per inch a point is a pixel.
        const char* argv[] = {"convert", "-size", size.c_str(), "xc:white", "-font", font, "-density", "72",
                              "-pointsize", points.c_str(), "-fill", "black", "-annotate", at.c_str(),
                              page.c_str(), "-type", "TrueColor", out.c_str(), nullptr};
        pid_t pid = 0;
        int status = 0;
        // Unlike Rendered, each step here is asserted, so a drawing that fails stops the test with
        // its cause and no stale or absent page is read.
        ASSERT_EQ(::posix_spawnp(&pid, "convert", nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_EQ(status, 0) << "ImageMagick's convert draws the page";
        const TextReply reply = Read(LoadBmpFile(bmp.string()), 96);
        ASSERT_EQ(reply.status, TextReply::Read) << reply.message;
        // A share of matching words is asked for, not the exact text, because a few misread words
        // are accepted at these sizes. Line breaks and word order do not affect the score.
        EXPECT_GE(WordF1(page, reply.text), bar) << reply.text;
    }
    std::filesystem::remove_all(dir);
}
