// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/NotificationRequest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ekx;
using ekx::testing::TempDir;

namespace {

// Checks the request that tells of saved files, copied text and a thumbnail, by encoding it to
// bytes and decoding it back, and the helpers that prepare its parts: thumbnail, excerpt, absolute
// paths, file URIs and the session bus address. The decoder gives an empty result for a request
// that contradicts itself or passes a limit. The bus test changes the process environment, which
// EnvGuard puts back.
std::vector<std::uint8_t> Encoded(const NotificationRequest& r) { return EncodeNotificationRequest(r); }

// A valid request that other tests start from, so its parts must agree: 2 × 1 pixels of 3 bytes
// make the 6 bytes of thumbRgb. The lone \xe9 in the first name is not valid UTF-8, because a file
// name is kept as raw bytes.
NotificationRequest Sample()
{
    NotificationRequest r;
    r.files = {"/tmp/caf\xe9.png", "/home/u/A&B/shot 1.jpg"};
    r.copied = true;
    r.textLines = 3;
    r.textExcerpt = "Caf\xc3\xa9 cr\xc3\xa8me";
    r.thumbWidth = 2;
    r.thumbHeight = 1;
    r.thumbRgb = {1, 2, 3, 4, 5, 6};
    return r;
}

// Restores an environment variable when the test ends.
struct EnvGuard {
    std::string name;
    // Empty when the variable was not set at all, which differs from being set to an empty string.
    std::optional<std::string> old;
    explicit EnvGuard(std::string n) : name(std::move(n))
    {
        // The value is copied because a later setenv may change or free what getenv pointed to.
        if (const char* v = std::getenv(name.c_str()))
            old = v;
    }
    // A failed ASSERT returns from the test and still runs this, so later tests in the process see
    // the old environment.
    ~EnvGuard()
    {
        if (old)
            ::setenv(name.c_str(), old->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
};

} // namespace

TEST(NotificationRequest, ThumbnailSizeFitsTheSideKeepingProportions)
{
    // A picture already within 256 is not enlarged. 3840 × 2160 becomes 256 wide and 2160 * 256 /
    // 3840 = 144 high, while 1 × 5000 keeps a width of 1 where plain scaling would give 0.
    struct Case {
        int w, h, tw, th;
    } cases[] = {
        {320, 240, 256, 192}, {30, 240, 30, 240},  {40, 30, 40, 30},     {3840, 2160, 256, 144},
        {60, 50, 60, 50},     {1, 5000, 1, 256},   {5000, 1, 256, 1},    {257, 257, 256, 256},
    };
    for (const Case& c : cases) {
        int tw = 0, th = 0;
        ThumbnailSize(c.w, c.h, 256, tw, th);
        EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
    }
}

TEST(NotificationRequest, ThumbnailPixelsAreTheMeansOfWhatTheyCover)
{
    // 4x2 BGR, shrunk to fit 2: each thumbnail pixel averages a 2x2 block.
    Bitmap picture(4, 2);
    const std::uint32_t colours[2][4] = {{0x000000, 0x0000FF, 0x00FF00, 0x00FF00}, {0x0000FF, 0x000000, 0xFF0000, 0xFF0000}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            picture.setPixel(x, y, colours[y][x]); // 0x00BBGGRR
    NotificationRequest r;
    MakeThumbnail(picture, 2, r);
    ASSERT_EQ(r.thumbWidth, 2);
    ASSERT_EQ(r.thumbHeight, 1);
    // Red 255 twice out of four: 127.5 rounds to 128; right: green 2/4, blue 2/4.
    EXPECT_EQ(r.thumbRgb, (std::vector<std::uint8_t>{128, 0, 0, 0, 128, 128}));

    // The request still holds the earlier thumbnail: a picture in a format that gives none must
    // clear it, not leave the old pixels.
    MakeThumbnail(Bitmap(3, 3, PixelFormat::pf8bit), 2, r);
    EXPECT_EQ(r.thumbWidth, 0);
    EXPECT_TRUE(r.thumbRgb.empty());
}

TEST(NotificationRequest, RoundTripKeepsTheBytesOfEveryName)
{
    const NotificationRequest r = Sample();
    const auto bytes = Encoded(r);
    const auto back = DecodeNotificationRequest(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->files, r.files);
    EXPECT_EQ(back->copied, true);
    EXPECT_EQ(back->textLines, 3);
    EXPECT_EQ(back->textExcerpt, r.textExcerpt);
    EXPECT_EQ(back->thumbWidth, 2);
    EXPECT_EQ(back->thumbRgb, r.thumbRgb);
}

TEST(NotificationRequest, MalformedRequestsAreRefused)
{
    // The change is made before encoding, so the encoder must write faulty requests as they are
    // for the decoder to have something to refuse.
    auto with = [](auto change) {
        NotificationRequest r = Sample();
        change(r);
        return Encoded(r);
    };
    // Each entry breaks a rule of the sample. The strings with a zero byte are given their length,
    // or they would stop at it. A width of 3 calls for 9 bytes where 6 are there.
    std::vector<std::vector<std::uint8_t>> bad = {
        with([](NotificationRequest& r) { r.files[0] = "relative.png"; }),
        with([](NotificationRequest& r) { r.files[0] = std::string("/a\0b", 4); }),
        with([](NotificationRequest& r) { r.files[0] = ""; }),
        with([](NotificationRequest& r) { r.files[0] = "/" + std::string(kMaxNotifiedPath, 'a'); }),
        with([](NotificationRequest& r) { r.files.assign(kMaxNotifiedFiles + 1, "/a"); }),
        with([](NotificationRequest& r) { r.thumbWidth = 3; }),                       // fewer pixels than said
        with([](NotificationRequest& r) { r.thumbRgb.push_back(0); }),                // trailing bytes
        with([](NotificationRequest& r) { r.thumbWidth = r.thumbHeight = 0; }),       // pixels with no size
        with([](NotificationRequest& r) { r.files.clear(), r.copied = false, r.textLines = 0, r.textExcerpt.clear(); }),
        with([](NotificationRequest& r) { r.textLines = 0; }),                        // words but no line
        with([](NotificationRequest& r) { r.textExcerpt.clear(); }),                  // lines but no words
        with([](NotificationRequest& r) { r.textExcerpt = std::string(kMaxNotifiedExcerpt + 4, 'a'); }),
        with([](NotificationRequest& r) { r.textExcerpt = std::string("a\0b", 3); }),
        with([](NotificationRequest& r) {
            r.thumbWidth = kThumbnailSide + 1;
            r.thumbHeight = 1;
            // The pixels match the announced size, so that the side limit alone can refuse this
            // one.
            r.thumbRgb.assign(std::size_t(kThumbnailSide + 1) * 3, 0);
        }),
    };
    auto truncated = Encoded(Sample());
    truncated.resize(truncated.size() / 2);
    bad.push_back(truncated);
    auto otherMagic = Encoded(Sample());
    otherMagic[0] = 'X';
    bad.push_back(otherMagic);
    for (std::size_t i = 0; i < bad.size(); ++i)
        EXPECT_FALSE(DecodeNotificationRequest(bad[i].data(), bad[i].size())) << "case " << i;
    EXPECT_FALSE(DecodeNotificationRequest(nullptr, 0));
}

// A copied text alone is something to tell.
TEST(NotificationRequest, CopiedTextAloneIsTold)
{
    // No file, no `copied` and no thumbnail: one line with its words is enough to be accepted.
    NotificationRequest r;
    r.textLines = 1;
    r.textExcerpt = "mot";
    const auto bytes = Encoded(r);
    const auto back = DecodeNotificationRequest(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->textExcerpt, "mot");
}

TEST(NotificationRequest, TextExcerptIsTheFirstWordsCutBetweenWords)
{
    const std::string ellipsis = "\xE2\x80\xA6";
    // The limit counts bytes and leaves out the ellipsis. "un deux trois" is 13 bytes, so 13 keeps
    // it and 12 falls back to "un deux". A word longer than the limit is cut inside, and four
    // two-byte letters cut at 5 keep two, 4 bytes.
    struct Case {
        std::string text;
        std::size_t max;
        std::string excerpt;
    } cases[] = {
        {"  Bonjour\n\tle   monde \n", 40, "Bonjour le monde"},
        {"un deux trois quatre", 13, "un deux trois" + ellipsis},
        {"un deux trois quatre", 12, "un deux" + ellipsis},
        {"un deux trois", 13, "un deux trois"},
        {"anticonstitutionnellement", 10, "anticonsti" + ellipsis},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 5, "\xc3\xa9\xc3\xa9" + ellipsis}, // never half a character
        {"", 10, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextExcerpt(c.text, c.max), c.excerpt) << c.text;
}

TEST(NotificationRequest, AbsolutePaths)
{
    EXPECT_EQ(AbsolutePathFrom("/x/y.png", "/home"), "/x/y.png");
    EXPECT_EQ(AbsolutePathFrom("y.png", "/home/u"), "/home/u/y.png");
    // Leading "./" parts are dropped, but ".." is kept as written: past a symbolic link, removing
    // it from the text could name another folder.
    EXPECT_EQ(AbsolutePathFrom("././/caf\xe9.png", "/mnt/usb"), "/mnt/usb/caf\xe9.png");
    EXPECT_EQ(AbsolutePathFrom("../z.png", "/a/b"), "/a/b/../z.png");
    EXPECT_EQ(AbsolutePathFrom("y.png", "/"), "/y.png");
    EXPECT_EQ(FolderOf("/a/b/c.png"), "/a/b");
    EXPECT_EQ(FolderOf("/c.png"), "/");
}

TEST(NotificationRequest, FileUriKeepsEveryByte)
{
    // Bytes outside the plain set become % and two hex digits, one byte at a time, so \xe9 gives
    // %E9 with no conversion to UTF-8. The slashes stay, as they separate the folders.
    EXPECT_EQ(FileUri("/home/u/A&B/caf\xe9 1%.png"), "file:///home/u/A%26B/caf%E9%201%25.png");
    EXPECT_EQ(FileUri("/a-b_c.d~e/f"), "file:///a-b_c.d~e/f");
}

TEST(NotificationRequest, SessionBusOnlyFromTheAddressOrTheUsersSocket)
{
    // Both guards come before the first setenv, so that they hold the values from before the test.
    EnvGuard address("DBUS_SESSION_BUS_ADDRESS"), runtime("XDG_RUNTIME_DIR");
    TempDir dir;
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);

    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus", 1);
    EXPECT_EQ(SessionBusAddress(), "unix:path=/run/user/1000/bus");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "autolaunch:", 1);
    EXPECT_FALSE(SessionBusAddress()); // would start a bus

    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_FALSE(SessionBusAddress()); // no socket there
    const std::string socketPath = dir.path() + "/bus";
    {
        std::FILE* f = std::fopen(socketPath.c_str(), "w"); // a plain file is no bus
        std::fclose(f);
        EXPECT_FALSE(SessionBusAddress());
        ::unlink(socketPath.c_str());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Strictly less leaves room for the closing zero, which the zeroed `addr` already holds.
    ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), addr.sun_path);
    // bind creates the socket file and fails if the path exists, hence the unlink of the plain
    // file above. Nothing listens on it: the address is found although no connection could
    // succeed.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const auto found = SessionBusAddress();
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, "unix:path=" + socketPath);
    ::close(fd);

    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_FALSE(SessionBusAddress());
}
