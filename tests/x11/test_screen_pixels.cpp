// SPDX-License-Identifier: GPL-3.0-or-later
// Pixels read from a real X server: a known pattern on the screen, grabbed
// through shared memory and through plain banded GetImage requests, checked
// against the pattern and against ImageMagick's own reading of the root.
#include "XServer.h"
#include "XWindows.h"

#include "core/capture/screen_grab.h"
#include "platform/x11/XcbScreenSource.h"

#include <gtest/gtest.h>
#include <xcb/shm.h>

#include <cstdlib>
#include <string>

using namespace ekx;
using namespace ekx::testing;

namespace {

// The root as ImageMagick reads it, in the bitmap's layout.
// tolerance: ImageMagick widens 5- and 6-bit channels with its own rounding.
std::string ImportMismatch(const XServer& server, const Bitmap& grab, int tolerance = 0)
{
    const auto result = server.run({"import", "-window", "root", "-depth", "8", "rgb:-"});
    if (result.exitCode != 0)
        return "import failed";
    const std::size_t w = std::size_t(grab.width()), h = std::size_t(grab.height());
    if (result.out.size() != w * h * 3)
        return "import gave " + std::to_string(result.out.size()) + " bytes";
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const auto* rgb = reinterpret_cast<const std::uint8_t*>(result.out.data()) + (y * w + x) * 3;
            const std::uint8_t* bgr = grab.scanLine(int(y)) + 3 * x;
            if (std::abs(rgb[0] - bgr[2]) > tolerance || std::abs(rgb[1] - bgr[1]) > tolerance
                || std::abs(rgb[2] - bgr[0]) > tolerance)
                return "differs from import at (" + std::to_string(x) + ", " + std::to_string(y) + "): "
                    + std::to_string(bgr[2]) + "," + std::to_string(bgr[1]) + "," + std::to_string(bgr[0])
                    + " against " + std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]);
        }
    return {};
}

void CheckGrabs(const XServer& server, std::size_t plainBandBytes = 0)
{
    TestWindow pattern(server, {0, 0, 1280, 1024});
    ASSERT_TRUE(pattern.ok());
    pattern.map();
    auto source = XcbScreenSource::open(server.display().c_str());
    ASSERT_TRUE(source);
    if (plainBandBytes)
        source->usePlainReads(plainBandBytes);

    // Small reads first, so that the shared segment has to grow.
    const Rect cases[] = {
        {100, 50, 300, 150},      // inside
        {0, 0, 1, 1},             // first pixel
        {1279, 1023, 1280, 1024}, // last pixel
        {1180, 924, 1280, 1024},  // touching right and bottom
        {0, 0, 1280, 1024},       // whole screen
        {1200, 1000, 1300, 1050}, // past right and bottom
        {-20, -10, 30, 40},       // above and left of the screen
        {-5, -5, 1290, 1030},     // past every edge
        {1300, 0, 1400, 10},      // wholly off the screen
        {-50, 500, -1, 501},      // wholly off, to the left
        {3, 7, 1277, 8},          // one odd-width row
    };
    for (const Rect& r : cases) {
        SCOPED_TRACE(::testing::Message() << "rect " << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        Bitmap grab;
        GrabRect(*source, grab, r);
        EXPECT_EQ(Mismatch(grab, r, 1280, 1024, PatternAt), "");
    }

    // A caller's bitmap that already holds something: off-screen parts are
    // still black.
    Bitmap reused(60, 40);
    reused.fill(RGB(255, 255, 255));
    source->readRect({1250, 1000, 1310, 1040}, reused);
    EXPECT_EQ(Mismatch(reused, {1250, 1000, 1310, 1040}, 1280, 1024, PatternAt), "");

    auto desktop = GrabDesktop(*source, false);
    EXPECT_EQ(ImportMismatch(server, *desktop), "");
}

} // namespace

TEST(ScreenPixels, SharedMemoryReadsAreExact)
{
    XServer server;
    ASSERT_TRUE(server.running());
    CheckGrabs(server);
}

// A server without MIT-SHM: plain GetImage requests.
TEST(ScreenPixels, PlainReadsWithoutSharedMemoryAreExact)
{
    XServer server(1280, 1024, 24, {"-extension", "MIT-SHM"});
    ASSERT_TRUE(server.running());
    xcb_connection_t* c = server.connect();
    ASSERT_TRUE(c);
    const auto* shm = xcb_get_extension_data(c, &xcb_shm_id);
    EXPECT_FALSE(shm && shm->present);
    xcb_disconnect(c);
    CheckGrabs(server);
}

// Many small bands, as a server with a small request limit needs: rows
// split unevenly over the bands.
TEST(ScreenPixels, BandedReadsAreExact)
{
    XServer server;
    ASSERT_TRUE(server.running());
    CheckGrabs(server, 100000);
}

// Depth 16: another pixel layout, converted through the masks of the visual.
TEST(ScreenPixels, Depth16MatchesPatternAndImport)
{
    XServer server(640, 480, 16);
    ASSERT_TRUE(server.running());
    TestWindow pattern(server, {0, 0, 640, 480});
    ASSERT_TRUE(pattern.ok());
    pattern.map();
    auto source = XcbScreenSource::open(server.display().c_str());
    ASSERT_TRUE(source);
    auto desktop = GrabDesktop(*source, false);
    EXPECT_EQ(Mismatch(*desktop, {0, 0, 640, 480}, 640, 480, Pattern565At), "");
    EXPECT_EQ(ImportMismatch(server, *desktop, 1), "");
    Bitmap part;
    GrabRect(*source, part, {600, 470, 700, 490});
    EXPECT_EQ(Mismatch(part, {600, 470, 700, 490}, 640, 480, Pattern565At), "");
}
