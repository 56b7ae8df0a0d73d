// The toolkit-free steps of the command line: option values, the grab with
// its delay and resize, and the files it writes.
#include "app/CommandLineCapture.h"
#include "core/Bmp.h"
#include "core/FileIO.h"
#include "platform/doubles/Doubles.h"
#include "support/TempDir.h"
#include "unit/resample_reference.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ekx {
namespace {

TEST(CommandLineValues, RegionsAndNumbers)
{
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseRegion(c.text), c.want) << c.text;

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
    EXPECT_EQ(FormatOfFile("dir.png/b"), std::nullopt);
    EXPECT_EQ(FormatOfFile("b.gif"), std::nullopt);
    StoredOptions o;
    EXPECT_EQ(StoredFormat(o), ImageFormat::Png);
    o.png_256 = false;
    o.jpg = true;
    EXPECT_EQ(StoredFormat(o), ImageFormat::Jpeg);
}

Bitmap Pattern(int w, int h)
{
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, RGB(std::uint8_t(x * 7 + y), std::uint8_t(x * y), std::uint8_t(255 - y * 3)));
    return b;
}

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
    CopyRect(screen.screen, region, -10, -5);
    ASSERT_EQ(*grab, region);

    ResizeToWidth(*grab, 33); // height 33 × 75 / 100 = 24.75 → 25
    EXPECT_EQ(*grab, ekx_test::ReferenceResizeBilinear(region, 33, 25));
}

TEST(BmpFile, WrittenFromTheRowsIsTheEncodedBmp)
{
    testing::TempDir dir;
    for (int w : {1, 2, 3, 4, 5, 37}) {
        const Bitmap picture = Pattern(w, 7);
        const std::string path = dir / ("p" + std::to_string(w) + ".bmp");
        WriteBmpFile(picture, path);
        EXPECT_EQ(ReadWholeFile(path), EncodeBmp(picture)) << "width " << w;
    }
    EXPECT_THROW(WriteBmpFile(Pattern(3, 3), dir / "missing/x.bmp"), Error);
}

TEST(CommandLineFiles, NumberedNamesNeverReplaceAFile)
{
    testing::TempDir dir;
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    EXPECT_EQ(WriteNumbered(bytes, dir.path(), "cap", ImageFormat::Png), dir / "cap_001.png");
    { std::ofstream(dir / "cap_002.png") << "keep"; }
    EXPECT_EQ(WriteNumbered(bytes, dir.path(), "cap", ImageFormat::Png8), dir / "cap_003.png");
    EXPECT_EQ(WriteNumbered(bytes, dir.path(), "cap", ImageFormat::Bmp), dir / "cap_001.bmp");
    EXPECT_EQ(WriteNumbered(bytes, dir.path(), "cap", ImageFormat::Jpeg), dir / "cap_001.jpg");
    const auto kept = ReadWholeFile(dir / "cap_002.png");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep");
    EXPECT_EQ(ReadWholeFile(dir / "cap_003.png"), bytes);
    EXPECT_THROW(WriteNumbered(bytes, dir / "missing", "cap", ImageFormat::Png), Error);
}

} // namespace
} // namespace ekx
