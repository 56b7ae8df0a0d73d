// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/IniFile.h"
#include "core/settings/SettingsFile.h"

#include "core/Errors.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace ekx;
using ekx::testing::TempDir;

using ekx::testing::Slurp;

namespace {

// The stream is a temporary, closed at the end of the statement, so the text is on disk before
// Spit returns. An existing file is truncated and binary mode keeps line ends as given. The folder
// has to exist already, since ofstream creates none.
void Spit(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

// Each value goes into a one-key document and is read with a fallback of 100, so an expected 100
// means that the text was refused as a whole: "75abc" gives 100, not 75.
TEST(IniFile, ReadsIntegersAsTheProfileFunctionsDo)
{
    // Decimal values must fit a signed 32-bit integer, so 2147483648 falls back. Hex values may
    // fill all 32 bits and are taken as the signed number with those bits: $FFFFFFFF is -1, while
    // 0x100000000 needs a 33rd bit and falls back.
    const struct {
        const char* value;
        std::int32_t expected;
    } cases[] = {
        {"75", 75},       {"0x4B", 75},     {"0X4b", 75},   {"$4B", 75},        {"-20", -20},
        {"+7", 7},        {" 12 ", 12},     {"\"42\"", 42}, {"0", 0},           {"250", 250},
        {"", 100},        {"0x", 100},      {"$", 100},     {"75abc", 100},     {"7 5", 100},
        {"abc", 100},     {"--1", 100},     {"+-1", 100},   {"0x-1", 100},      {"12.5", 100},
        {"2147483647", 2147483647},         {"-2147483648", INT32_MIN},         {"2147483648", 100},
        {"99999999999999999999", 100},      {"$FFFFFFFF", -1},                  {"0x100000000", 100},
    };
    for (const auto& c : cases) {
        const IniFile ini = IniFile::FromText(std::string("[Options]\njpg_compression=") + c.value + "\n");
        EXPECT_EQ(ini.ReadInteger("Options", "jpg_compression", 100), c.expected) << "value '" << c.value << "'";
    }
}

TEST(IniFile, FindsSectionsAndKeysWithoutRegardToCase)
{
    // Besides the section wanted, the text holds decoys: a key before any section, the same key in
    // another section, a line without "=", a line with an empty name, and two later sections that
    // differ from the first only in case.
    const IniFile ini = IniFile::FromText("top=1\n; comment\n[Other]\nsize_stylet=9\n[options]\nSIZE_STYLET=5\n"
                                          "  png_8 = 1  \nbroken line\n=7\n[OPTIONS]\nlargeur_px=1\n[Options]\n"
                                          "size_stylet=6\n");
    EXPECT_EQ(ini.ReadInteger("Options", "size_stylet", 0), 5) << "the first section of the name";
    EXPECT_TRUE(ini.ReadBool("Options", "png_8", false));
    // 400 is the fallback; the 1 stands under [OPTIONS], the second section of that name.
    EXPECT_EQ(ini.ReadInteger("Options", "largeur_px", 400), 400) << "a later duplicate section is not read";
    EXPECT_EQ(ini.ReadInteger("Options", "top", 0), 0) << "lines before any section belong to none";
    // An empty key matches nothing, not even the line "=7", so the fallback 3 comes back.
    EXPECT_EQ(ini.ReadInteger("Options", "", 3), 3);
}

TEST(IniFile, ReadsEveryLineEndAndEncodingMark)
{
    // In turn: CRLF ends, whose carriage return must not become part of the value; a UTF-8 byte
    // order mark, which must not hide the first section, with no final line end; and leading blank
    // lines with a repeated key, of which the first counts (5, not 8).
    const char* texts[] = {
        "[Options]\r\nsize_stylet=5\r\nbmp=1\r\n",
        "\xEF\xBB\xBF[Options]\nsize_stylet=5\nbmp=1",
        "\n\n[Options]\nsize_stylet=5\nsize_stylet=8\nbmp=1\n",
    };
    for (const char* text : texts) {
        const IniFile ini = IniFile::FromText(text);
        EXPECT_EQ(ini.ReadInteger("Options", "size_stylet", 3), 5) << text;
        EXPECT_TRUE(ini.ReadBool("Options", "bmp", false)) << text;
        EXPECT_EQ(ini.Text(), text) << "read and written back unchanged";
    }
}

TEST(StoredOptions, ReadWithTheirDefaults)
{
    // Expected values are in field order: png_256, jpg, bmp, png_8, then the four numbers. Numbers
    // are not forced into a range here: 0, 500 and -20 come through as stored. For switches, any
    // integer but 0 is true (jpg=2), and text that is no integer leaves the default, so
    // png_256=yes stays true.
    const struct {
        const char* text;
        StoredOptions expected;
    } cases[] = {
        {"", {}},
        {"[options]\njpg_compression=0x4B\nsize_stylet=0\nsize_surligneur=500\nlargeur_px=-20\n",
         {true, false, false, false, 75, 0, 500, -20}},
        {"[Options]\npng_256=1\nbmp=1\n", {true, false, true, false, 100, 3, 16, 400}},
        {"[Options]\njpg=1\n", {true, true, false, false, 100, 3, 16, 400}},
        {"[Options]\npng_256=0\njpg=0\nbmp=0\npng_8=0\n", {false, false, false, false, 100, 3, 16, 400}},
        {"[Options]\npng_256=yes\njpg=2\njpg_compression=\nlargeur_px=abc\n",
         {true, true, false, false, 100, 3, 16, 400}},
    };
    for (const auto& c : cases) {
        const StoredOptions o = ReadStoredOptions(IniFile::FromText(c.text));
        // Compared field by field, so that a failure names the option that differs.
        const StoredOptions& e = c.expected;
        EXPECT_EQ(o.png_256, e.png_256) << c.text;
        EXPECT_EQ(o.jpg, e.jpg) << c.text;
        EXPECT_EQ(o.bmp, e.bmp) << c.text;
        EXPECT_EQ(o.png_8, e.png_8) << c.text;
        EXPECT_EQ(o.jpg_compression, e.jpg_compression) << c.text;
        EXPECT_EQ(o.size_stylet, e.size_stylet) << c.text;
        EXPECT_EQ(o.size_surligneur, e.size_surligneur) << c.text;
        EXPECT_EQ(o.largeur_px, e.largeur_px) << c.text;
    }
}

TEST(StoredOptions, WrittenFromScratchInTheirOrder)
{
    TempDir dir;
    // Neither sub nor folder exists yet: UpdateFile has to create both. A missing file is no error
    // for the constructor, it just starts out empty.
    const std::string path = dir / "sub/folder/Ekranix.ini";
    IniFile ini(path);
    WriteStoredOptions(ini, {});
    ini.UpdateFile();
    // The order in the file is not that of the fields: png_256 is the first field but the fourth
    // line.
    EXPECT_EQ(Slurp(path), "[Options]\njpg=0\nbmp=0\npng_8=0\npng_256=1\njpg_compression=100\nsize_stylet=3\n"
                           "size_surligneur=16\nlargeur_px=400\n");
}

TEST(StoredOptions, WrittenIntoAFileWithOtherContent)
{
    // Keys where they stand (in their own spelling), new keys at the end of
    // the section before its blank line, everything else untouched; the
    // file's CRLF line ends are kept, a last line without one gets one.
    const std::string before = "; réglages\r\n[Autre]\r\njpg=7\r\n\r\n[options]\r\nJPG=1\r\nfoo = bar\r\n"
                               "size_stylet=9\r\n\r\n[Fin]\r\nx=1";
    IniFile ini = IniFile::FromText(before);
    WriteStoredOptions(ini, {false, false, true, false, 55, 4, 20, -3});
    // The jpg=7 under [Autre] stays, as only the [options] section is searched. JPG and
    // size_stylet change in place; the six options not found there follow foo and size_stylet in
    // writing order, ahead of the blank line.
    EXPECT_EQ(ini.Text(), "; réglages\r\n[Autre]\r\njpg=7\r\n\r\n[options]\r\nJPG=0\r\nfoo = bar\r\nsize_stylet=4\r\n"
                          "bmp=1\r\npng_8=0\r\npng_256=0\r\njpg_compression=55\r\nsize_surligneur=20\r\n"
                          "largeur_px=-3\r\n\r\n[Fin]\r\nx=1");

    // Without the section, the first write adds it at the end, after completing the unfinished
    // line "k=v". The second write names it in another case and must join it, not open a second
    // one.
    IniFile noSection = IniFile::FromText("[Autre]\nk=v");
    noSection.WriteInteger("Options", "largeur_px", 10);
    noSection.WriteInteger("options", "jpg_compression", 10);
    EXPECT_EQ(noSection.Text(), "[Autre]\nk=v\n[Options]\nlargeur_px=10\njpg_compression=10\n");
}

TEST(IniFile, AFailedWriteNamesTheFileAndKeepsTheOldOne)
{
    TempDir dir;
    // A read-only folder, and (for root too) a name whose temporary
    // neighbour is longer than a file name may be.
    std::vector<std::string> paths{dir / std::string(250, 'e')};
    // Root may write into a read-only folder, so that case would not fail for root and is left
    // out.
    if (::geteuid() != 0)
        paths.push_back(dir / "ro/Ekranix.ini");
    ::mkdir((dir / "ro").c_str(), 0755);
    for (const std::string& path : paths) {
        // The order matters: the file must be made while the folder is still writable, and write
        // permission comes back after the attempt, so that the temporary folder can be cleaned up.
        Spit(path, "[Options]\nbmp=1\n");
        ::chmod((dir / "ro").c_str(), 0555);
        IniFile ini(path);
        ini.WriteBool("Options", "bmp", false);
        try {
            ini.UpdateFile();
            ADD_FAILURE() << "no error for " << path;
        } catch (const Error& e) {
            // The message has to carry the full path, so the user learns which file could not be
            // written.
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        ::chmod((dir / "ro").c_str(), 0755);
        EXPECT_EQ(Slurp(path), "[Options]\nbmp=1\n");
    }
}

TEST(IniFile, AFileTooLargeOrUnreadableIsNeverReplaced)
{
    TempDir dir;
    const std::string big = dir / "big.ini";
    {
        std::ofstream out(big, std::ios::binary);
        out << "[Options]\nbmp=1\n";
        // Seeking past the end and writing one byte makes the file 11 bytes larger than the limit
        // without writing out the gap. The inner block closes the stream before IniFile opens the
        // file.
        out.seekp(std::streamoff(IniFile::kMaxFileSize) + 10);
        out << "x";
    }
    IniFile ini(big);
    // The file says bmp=1, so false can only be the fallback: nothing of it was taken in.
    EXPECT_FALSE(ini.ReadBool("Options", "bmp", false)) << "read as empty";
    ini.WriteBool("Options", "bmp", false);
    // Saving now would replace the whole file with the one key known here, so UpdateFile must
    // throw.
    EXPECT_THROW(ini.UpdateFile(), Error);
    // 16 is the length of the two lines written first; the rest of the file is not compared.
    EXPECT_EQ(Slurp(big).substr(0, 16), "[Options]\nbmp=1\n");

    // Constructing on a folder must not throw, only the update does.
    IniFile folder(dir.path()); // a folder in place of the file
    EXPECT_THROW(folder.UpdateFile(), Error);
}

TEST(SettingsFilePath, BesideTheProgramWhenAFileIsThereElseTheUserConfig)
{
    TempDir exe, config, home;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    // The path is returned although no file exists there yet.
    EXPECT_EQ(SettingsFilePath(exe.path()), config / "ekranix/Ekranix.ini");
    // An empty file is enough: its presence decides, not its content.
    Spit(exe / "Ekranix.ini", "");
    EXPECT_EQ(SettingsFilePath(exe.path()), exe / "Ekranix.ini");

    // A fresh program folder is needed, as the first one now holds a settings file that would win.
    TempDir other;
    ::setenv("HOME", home.path().c_str(), 1);
    // An empty or relative XDG_CONFIG_HOME counts as unset, as the XDG base directory rules ask,
    // and .config in the home folder is used.
    for (const char* value : {"", "relative/dir"}) {
        ::setenv("XDG_CONFIG_HOME", value, 1);
        EXPECT_EQ(SettingsFilePath(other.path()), home / ".config/ekranix/Ekranix.ini") << value;
    }
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsFilePath(other.path()), home / ".config/ekranix/Ekranix.ini");
}
