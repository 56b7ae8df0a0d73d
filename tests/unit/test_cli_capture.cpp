// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit-free steps of the command line: option values, the grab with
// its delay and resize, and the files it writes.
#include "core/app/CommandLineCapture.h"
#include "core/capture/ScreenChoice.h"
#include "core/Bmp.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/platform/PictureScreenSource.h"
#include "platform/doubles/Doubles.h"
#include "support/Pictures.h"
#include "support/TempDir.h"
#include "unit/resample_reference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace ekx {
namespace {

// Checks the command line's capture steps from text to file. Option texts become rectangles,
// numbers and formats; requests run against a fake screen and a recording pause, or against one
// picture of several screens, and the result is compared with pixels copied out by hand; encoded
// bytes are then written under numbered or dated names in a temporary folder. Texts that cannot be
// read give nullopt, while captures and writes that cannot be done throw Error. Rectangles have
// exclusive right and bottom edges, so a width is right minus left.
TEST(CommandLineValues, RegionsAndNumbers)
{
    // The texts give a position and a size, the result two corners: 10,20,300,200 ends at 310 and
    // 220. Sizes run from 1 to 32767, and a position may go down to −32768. Spaces are allowed
    // around numbers, but a missing, extra or fractional number refuses the whole text.
    struct Case {
        const char* text;
        std::optional<Rect> want;
    } cases[] = {
        {"10,20,300,200", Rect{10, 20, 310, 220}},
        {" -5, 7 ,1,1", Rect{-5, 7, -4, 8}},
        {"+1,+2,+3,+4", Rect{1, 2, 4, 6}},
        {"0,0,32767,32767", Rect{0, 0, 32767, 32767}},
        {"0,0,0,5", std::nullopt},
        {"0,0,5,-1", std::nullopt},
        {"0,0,32768,1", std::nullopt},
        {"-32769,0,1,1", std::nullopt},
        {"1,2,3", std::nullopt},
        {"1,2,3,4,5", std::nullopt},
        {"1,2,3,4,", std::nullopt},
        {"1,,3,4", std::nullopt},
        {"1.5,2,3,4", std::nullopt},
        {"0x10,2,3,4", std::nullopt},
        {"", std::nullopt},
        // The geometry form of maim, slop and X: WxH+X+Y.
        {"300x200+10+20", Rect{10, 20, 310, 220}},
        {"1X1+0+0", Rect{0, 0, 1, 1}},
        {" 3 x 4 + -5 + 7 ", Rect{-5, 7, -2, 11}},
        {"32767x32767+0+0", Rect{0, 0, 32767, 32767}},
        {"300x200+-32768+0", Rect{-32768, 0, -32468, 200}},
        {"0x200+10+20", std::nullopt},
        {"300x-2+10+20", std::nullopt},
        {"32768x1+0+0", std::nullopt},
        {"300x200-10+20", std::nullopt}, // X's "from the right edge"
        {"300x200+10-20", std::nullopt},
        {"300x200++10+20", std::nullopt},
        {"+300x200+10+20", std::nullopt},
        {"300x200+10", std::nullopt},
        {"300x200", std::nullopt},
        {"300x200+10+20+30", std::nullopt},
        {"300x200+10+20x", std::nullopt},
        {"300x200+1.5+20", std::nullopt},
        {"300y200+10+20", std::nullopt},
        {"300x200+10,20", std::nullopt},
        // slurp's form: X,Y WxH.
        {"10,20 300x200", Rect{10, 20, 310, 220}},
        {"-5,7  1X1", Rect{-5, 7, -4, 8}},
        {"10, 20 300x200 ", Rect{10, 20, 310, 220}},
        {"10,20 0x200", std::nullopt},
        {"10,20 300x", std::nullopt},
        {"10,20300x200", std::nullopt},
        {"10,20 300x200+1+1", std::nullopt},
        {"10,20 300,200", std::nullopt},
        {"10,20 -300x200", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseRegion(c.text), c.want) << c.text;

    // Both bounds are included, and the whole text has to be the number, so "3s" is refused. A
    // number too large for an int is refused too, not wrapped into the range.
    EXPECT_EQ(ParseIntInRange("20", 0, 20), 20);
    EXPECT_EQ(ParseIntInRange("21", 0, 20), std::nullopt);
    EXPECT_EQ(ParseIntInRange("-1", 0, 20), std::nullopt);
    EXPECT_EQ(ParseIntInRange("3s", 0, 20), std::nullopt);
    EXPECT_EQ(ParseIntInRange("99999999999", 0, 20), std::nullopt);
}

TEST(CommandLineValues, FormatsFromExtensions)
{
    EXPECT_EQ(FormatOfFile("a/b.PNG"), ImageFormat::Png);
    EXPECT_EQ(FormatOfFile("b.jpeg"), ImageFormat::Jpeg);
    EXPECT_EQ(FormatOfFile("b.Jpg"), ImageFormat::Jpeg);
    EXPECT_EQ(FormatOfFile("b.bmp"), ImageFormat::Bmp);
    // The extension is looked for in the last part of the path, so a dot in a folder's name does
    // not count.
    EXPECT_EQ(FormatOfFile("dir.png/b"), std::nullopt);
    EXPECT_EQ(FormatOfFile("b.gif"), std::nullopt);
}

// The numbered saves take the format the settings window shows for the
// same file: of several true keys, the one it checks last.
TEST(CommandLineValues, FormatOfTheSettingsIsTheWindowsChoice)
{
    // The order is png_256, jpg, bmp, png_8, and a later true key wins over an earlier one: jpg
    // with bmp gives Bmp, bmp with png_8 gives Png8. With no key true there is no format.
    struct Case {
        bool png_256, jpg, bmp, png_8;
        std::optional<ImageFormat> want;
    } cases[] = {
        {true, false, false, false, ImageFormat::Png},
        {false, true, false, false, ImageFormat::Jpeg},
        {true, false, true, false, ImageFormat::Bmp},
        {true, true, false, false, ImageFormat::Jpeg},
        {true, false, false, true, ImageFormat::Png8},
        {false, true, true, false, ImageFormat::Bmp},
        {false, false, true, true, ImageFormat::Png8},
        {false, false, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // All four keys are set for each case, so the defaults of StoredOptions have no influence.
        StoredOptions o;
        o.png_256 = c.png_256;
        o.jpg = c.jpg;
        o.bmp = c.bmp;
        o.png_8 = c.png_8;
        EXPECT_EQ(StoredFormat(o), c.want) << c.png_256 << c.jpg << c.bmp << c.png_8;
    }
}

// Names go out unchanged unless a control character would break the line
// they are printed on; then in the $'...' form a shell reads back.
TEST(CommandLineValues, NamesAndMessagesStayOnOneLine)
{
    // Spaces, quotes and bytes that are not UTF-8 do not trigger quoting by themselves. A name
    // that begins with $' is quoted although it has no control character, since it would otherwise
    // be taken for the quoted form. Inside that form, quotes and backslashes are escaped as well.
    struct Case {
        std::string name, quoted;
    } cases[] = {
        {"/tmp/shots/cap_001.png", "/tmp/shots/cap_001.png"},
        {"/tmp/été dossier/a'b.png", "/tmp/été dossier/a'b.png"},
        {"caf\xe9.png", "caf\xe9.png"},
        {"a\nb.png", "$'a\\nb.png'"},
        {"tab\there\r.png", "$'tab\\there\\r.png'"},
        {std::string("x\x01y\x7f'\\.png"), "$'x\\x01y\\x7f\\'\\\\.png'"},
        {"$'a'.png", "$'$\\'a\\'.png'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuotedName(c.name), c.quoted) << c.name;
    // A message has its control characters escaped but gets no $'...' around it, as it is meant
    // for reading.
    EXPECT_EQ(OneLine("impossible d'écrire « /a\nb » : x"), "impossible d'écrire « /a\\nb » : x");
}

using testing::Pattern;

TEST(CommandLineCapture, RegionAfterTheDelayThenResizedWithTheResampler)
{
    testing::FakeScreenSource screen;
    screen.screen = Pattern(120, 90);
    testing::RecordingPause pause;
    CaptureRequest r;
    r.kind = CaptureKind::Region;
    r.region = Rect{10, 5, 110, 80}; // 100 × 75
    r.delaySeconds = 3;
    auto grab = GrabForRequest(screen, pause, r);
    // The delay alone: no window to hide, so no extra pause.
    EXPECT_EQ(pause.pauses, std::vector<int>{3000});

    Bitmap region(100, 75);
    // The negative offsets shift the screen so that its pixel (10, 5) lands on (0, 0) of the
    // region.
    CopyRect(screen.screen, region, -10, -5);
    ASSERT_EQ(*grab, region);

    ResizeToWidth(*grab, 33); // height 33 × 75 / 100 = 24.75 → 25
    // Equality here is exact, so the resampler has to match the plain reference to the last byte,
    // its cut to whole values included.
    EXPECT_EQ(*grab, ekx_test::ReferenceResizeBilinear(region, 33, 25));
}

// Black stands for what lies past the screen's edge; a region that shows
// no pixel of the screen at all is refused, never a black picture.
TEST(CommandLineCapture, RegionEntirelyOutsideTheScreenIsRefused)
{
    testing::FakeScreenSource screen;
    screen.screen = Pattern(120, 90);
    testing::RecordingPause pause;
    CaptureRequest r;
    r.kind = CaptureKind::Region;
    // Three of these touch the screen without overlapping it: columns end at 119 and rows at 89,
    // so a region starting at 120 or 90, or ending at 0, shows nothing. The other two lie far
    // away.
    for (const Rect& outside : {Rect{120, 0, 130, 10}, Rect{-10, -10, 0, 0}, Rect{0, 90, 120, 100},
                                Rect{5000, 5000, 5100, 5100}, Rect{-32768, 10, -32000, 20}}) {
        r.region = outside;
        EXPECT_THROW(GrabForRequest(screen, pause, r), Error) << outside.left << "," << outside.top;
    }
    r.region = Rect{110, 85, 130, 95}; // 10 × 5 of it on the screen
    const auto grab = GrabForRequest(screen, pause, r);
    // The picture keeps the size that was asked for; it is not cut down to the visible part.
    ASSERT_EQ(grab->width(), 20);
    ASSERT_EQ(grab->height(), 10);
    EXPECT_EQ(grab->pixel(0, 0), screen.screen.pixel(110, 85));
    // (9, 4) is the screen's last pixel, 110 + 9 and 85 + 4; one step right or down is already
    // past the edge and black.
    EXPECT_EQ(grab->pixel(9, 4), screen.screen.pixel(119, 89));
    EXPECT_EQ(grab->pixel(10, 4), RGB(0, 0, 0));
    EXPECT_EQ(grab->pixel(0, 5), RGB(0, 0, 0));
}

// A Wayland session's screen: one picture of every output with their
// places in it, the primary away from its top-left corner. Each kind of
// capture takes its part of that one picture.
TEST(CommandLineCapture, PartsOfOnePictureOfSeveralScreens)
{
    const Bitmap whole = Pattern(100, 60);
    // The primary is first in the list and measures 60 × 50. Two areas belong to no screen: the
    // strip above RIGHT and the area below LEFT.
    const std::vector<ScreenOutput> screens{{"RIGHT", {40, 10, 100, 60}, true}, {"LEFT", {0, 0, 40, 30}, false}};
    int taken = 0;
    // The callback hands over the picture and fills in the list of outputs through its argument.
    // It refers to locals of this test, which are declared before the source and so outlive it.
    PictureScreenSource screen([&](std::vector<ScreenOutput>& known) {
        ++taken;
        known = screens;
        return whole;
    });
    EXPECT_EQ(screen.screens(), screens);
    EXPECT_EQ(screen.primaryScreenSize(), (Point{60, 50}));
    // Copies a part out of the whole picture by hand, without blacking out anything.
    const auto part = [&](const Rect& r) {
        Bitmap b(r.width(), r.height());
        CopyRect(whole, b, -r.left, -r.top);
        return b;
    };
    Bitmap all = whole;
    // The expected picture for all screens has the areas without a screen in black. The assertion
    // after it makes sure that there is such an area, or the comparison would prove little.
    BlackOutsideScreens(all, {0, 0, 100, 60}, screens);
    ASSERT_EQ(all.pixel(0, 59), RGB(0, 0, 0)); // below LEFT, on no screen
    struct Case {
        CaptureKind kind;
        const char* screen;
        Bitmap want;
    };
    // A screen can be asked for by name or by its number in the list: "0" is RIGHT. The region
    // crosses both screens and a corner that is on neither, rows 30 to 39 left of column 40; there
    // it keeps the picture's own pixels, unlike the capture of all screens.
    const Case cases[] = {
        {CaptureKind::Desktop, "", part(screens[0].rect)},
        {CaptureKind::Screen, "LEFT", part(screens[1].rect)},
        {CaptureKind::Screen, "0", part(screens[0].rect)},
        {CaptureKind::AllScreens, "", all},
        {CaptureKind::Region, "", part({30, 20, 60, 40})},
        // The zone's frozen picture: all of it, a zone may lie anywhere.
        {CaptureKind::Select, "", whole},
    };
    testing::RecordingPause pause;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        CaptureRequest r;
        r.kind = c.kind;
        r.screen = c.screen;
        // Set for all kinds, which also shows that the other kinds take no notice of it.
        r.region = Rect{30, 20, 60, 40};
        // Starts with values that no case expects, so the check below passes only if the grab has
        // filled it in.
        Rect at{-1, -1, -1, -1};
        EXPECT_EQ(*GrabForRequest(screen, pause, r, &at), c.want);
        if (c.kind == CaptureKind::Select) {
            EXPECT_EQ(at, (Rect{0, 0, 100, 60}));
        }
    }
    // The list, the primary's size and six captures together cost one call: the source keeps its
    // first picture, so all parts come from the same moment.
    EXPECT_EQ(taken, 1);
}

TEST(BmpFile, WrittenFromTheRowsIsTheEncodedBmp)
{
    testing::TempDir dir;
    // Rows are padded to a multiple of 4 bytes. Widths 1 to 4 give 3, 6, 9 and 12 bytes and so
    // need 1, 2, 3 and 0 bytes of padding, which covers all four cases.
    for (int w : {1, 2, 3, 4, 5, 37}) {
        const Bitmap picture = Pattern(w, 7);
        const std::string path = dir / ("p" + std::to_string(w) + ".bmp");
        WriteBmpFile(picture, path);
        EXPECT_EQ(ReadWholeFile(path), EncodeBmp(picture)) << "width " << w;
        // The pieces joined together must give the same bytes as the encoder, so the two cannot
        // drift apart.
        EXPECT_EQ(BmpFileParts(picture).bytes(), EncodeBmp(picture)) << "pieces, width " << w;
    }
    EXPECT_THROW(WriteBmpFile(Pattern(3, 3), dir / "missing/x.bmp"), Error);
}

TEST(CommandLineFiles, NumberedNamesNeverReplaceAFile)
{
    testing::TempDir dir;
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    const EncodedFile file = EncodedFile::Of(bytes);
    EXPECT_EQ(WriteNumbered(file, dir.path(), "cap", ImageFormat::Png), dir / "cap_001.png");
    { std::ofstream(dir / "cap_002.png") << "keep"; }
    // 001 and 002 are taken, so this one becomes 003. Png8 shares the .png extension and therefore
    // the numbering.
    EXPECT_EQ(WriteNumbered(file, dir.path(), "cap", ImageFormat::Png8), dir / "cap_003.png");
    // Numbers are counted per extension: cap_001.png does not stand in the way of cap_001.bmp.
    EXPECT_EQ(WriteNumbered(file, dir.path(), "cap", ImageFormat::Bmp), dir / "cap_001.bmp");
    EXPECT_EQ(WriteNumbered(file, dir.path(), "cap", ImageFormat::Jpeg), dir / "cap_001.jpg");
    const auto kept = ReadWholeFile(dir / "cap_002.png");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep");
    EXPECT_EQ(ReadWholeFile(dir / "cap_003.png"), bytes);
    // A missing folder is an error; it is not created on the way.
    EXPECT_THROW(WriteNumbered(file, dir / "missing", "cap", ImageFormat::Png), Error);
}

// The Pictures folder from user-dirs.dirs, which is read as text, never
// run: only "$HOME" at the start is expanded.
TEST(CommandLineFiles, PicturesFolderFromUserDirs)
{
    struct Case {
        const char* text;
        std::optional<std::string> want;
    } cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Images\"\n", "/home/me/Images"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n  XDG_PICTURES_DIR = \"/srv/pics/\"  \n", "/srv/pics"},
        {"XDG_PICTURES_DIR=\"$HOME\"", "/home/me"},
        {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/me/b"},
        {"XDG_PICTURES_DIR=\"$HOME/a \\\"q\\\" \\\\ \\$x\"", "/home/me/a \"q\" \\ $x"},
        {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"relative\"\n", "/home/me/a"},
        {"XDG_PICTURES_DIR=\"$HOMEX/a\"", std::nullopt},
        {"XDG_PICTURES_DIR=\"$(rm -rf ~)\"", std::nullopt},
        {"XDG_PICTURES_DIR=\"/a/`id`\"", std::nullopt},
        {"XDG_PICTURES_DIR=\"/a/$USER\"", std::nullopt},
        {"XDG_PICTURES_DIR=\"/a\tb\"", std::nullopt},
        {"XDG_PICTURES_DIR=\"/a\" ; rm x", std::nullopt},
        {"XDG_PICTURES_DIR=/unquoted", std::nullopt},
        {"XDG_PICTURES_DIR=\"/unterminated", std::nullopt},
        {"XDG_PICTURES_DIRS=\"/other\"", std::nullopt},
        {"# XDG_PICTURES_DIR=\"/commented\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PicturesDirFromUserDirs(c.text, "/home/me"), c.want) << c.text;
    // A NUL byte in the value.
    const char nul[] = "XDG_PICTURES_DIR=\"/a\0b\"";
    // The length is passed explicitly, without the final terminator. A plain C string would stop
    // at the inner NUL and test an unterminated value instead.
    EXPECT_EQ(PicturesDirFromUserDirs(std::string_view(nul, sizeof nul - 1), "/h"), std::nullopt);
}

TEST(CommandLineFiles, PicturesFolderFromTheEnvironment)
{
    testing::TempDir dir;
    ::setenv("HOME", (dir / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    // Neither folder exists at this point: the answer is a path, and no folder has to be there for
    // it.
    EXPECT_EQ(PicturesFolder(), dir / "home/Pictures");
    std::filesystem::create_directories(dir / "config");
    { std::ofstream(dir / "config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Images\"\n"; }
    EXPECT_EQ(PicturesFolder(), dir / "home/Images");
    // Not a file that can be read as one: as if there were none, without blocking.
    std::filesystem::remove(dir / "config/user-dirs.dirs");
    // A plain open of a FIFO for reading waits for a writer, and none ever comes here, so code
    // that did this would hang the test.
    ASSERT_EQ(::mkfifo((dir / "config/user-dirs.dirs").c_str(), 0600), 0);
    EXPECT_EQ(PicturesFolder(), dir / "home/Pictures");
    ::unsetenv("XDG_CONFIG_HOME");
    // Without the variable the lookup falls back to a folder under HOME, which is still inside the
    // temporary folder and holds no such file.
    EXPECT_EQ(PicturesFolder(), dir / "home/Pictures");
}

TEST(CommandLineFiles, DatedNamesNeverReplaceAFile)
{
    testing::TempDir dir;
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so 11 is December and appears as 12 in the
    // names. The one-digit values check the padding with zeros.
    when.tm_year = 2026 - 1900, when.tm_mon = 11, when.tm_mday = 5, when.tm_hour = 9, when.tm_min = 3, when.tm_sec = 7;
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    const EncodedFile file{{{bytes.data(), bytes.size()}}, {}};
    EXPECT_EQ(WriteDated(file, dir.path(), when, ImageFormat::Png), dir / "Capture_2026-12-05_09-03-07.png");
    { std::ofstream(dir / "Capture_2026-12-05_09-03-07-1.png") << "keep"; }
    // The plain name and -1 are both taken by now, so the suffix goes on to -2.
    EXPECT_EQ(WriteDated(file, dir.path(), when, ImageFormat::Png8), dir / "Capture_2026-12-05_09-03-07-2.png");
    // Another extension makes another name, so no suffix is needed although the time is the same.
    EXPECT_EQ(WriteDated(file, dir.path(), when, ImageFormat::Jpeg), dir / "Capture_2026-12-05_09-03-07.jpg");
    EXPECT_EQ(WriteDated(file, dir.path(), when, ImageFormat::Bmp), dir / "Capture_2026-12-05_09-03-07.bmp");
    const auto kept = ReadWholeFile(dir / "Capture_2026-12-05_09-03-07-1.png");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep");
    EXPECT_EQ(ReadWholeFile(dir / "Capture_2026-12-05_09-03-07-2.png"), bytes);
    EXPECT_THROW(WriteDated(file, dir / "missing", when, ImageFormat::Png), Error);
}

// --hide zones are the captured picture's: cut to it where they pass its
// edge (said), refused where they miss it (what was meant to be hidden would
// be shared).
TEST(HideZones, CutToTheCaptureOrRefused)
{
    std::vector<std::string> notes;
    // The first zone lies inside and passes unchanged. The second loses the 10 columns past 400
    // and the 5 rows above 0.
    EXPECT_EQ(ZonesOnCapture({Rect{10, 10, 20, 20}, Rect{390, -5, 410, 5}}, 400, 300, notes),
              (std::vector<Rect>{Rect{10, 10, 20, 20}, Rect{390, 0, 400, 5}}));
    ASSERT_EQ(notes.size(), 1u);
    // Zones are shown as position and size, the way they are typed: corners 390,-5 and 410,5 read
    // 390,-5,20,10.
    EXPECT_EQ(notes[0], "la zone 390,-5,20,10 de --hide dépasse la capture (400 × 300 pixels) : seul 390,0,10,5 est masqué.");
    for (const Rect& outside : {Rect{600, 600, 650, 650}, Rect{400, 0, 410, 10}, Rect{-10, -10, 0, 0}}) {
        try {
            // One zone that misses the picture refuses the whole list, even next to a good one.
            // The last two zones only touch an edge, which counts as missing it.
            ZonesOnCapture({Rect{0, 0, 1, 1}, outside}, 400, 300, notes);
            ADD_FAILURE() << "accepted " << outside.left << "," << outside.top;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("hors de la capture (400 × 300 pixels) : rien n'a été écrit"),
                      std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace ekx
