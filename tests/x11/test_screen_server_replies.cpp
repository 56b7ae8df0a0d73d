// SPDX-License-Identifier: GPL-3.0-or-later
// The screen source against a scripted X server on a socket pair: what a
// faulty or hostile server describes (a row padding of 0, a pixel format
// we cannot split, a property longer than its reply) gives an error or is
// ignored, never a crash, a read past the reply, or a black picture.
#include "core/Errors.h"
#include "platform/x11/XcbScreenSource.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace ekx;

namespace {

// Speaks just enough of the protocol (little-endian) for the source.
class ScriptedServer {
public:
    // Set these fields before connect(): the server thread reads them without a lock, and starting
    // the thread is what makes earlier writes visible to it.
    int bitsPerPixel = 32, scanlinePad = 32, width = 64, height = 48;
    std::vector<std::uint32_t> workArea;  // the values sent for _NET_WORKAREA
    // Kept apart from workArea.size() so that a reply can state a count that differs from the
    // values it carries.
    std::uint32_t workAreaClaimed = 0;   // the count its reply states

    // The caller owns the returned connection and must disconnect it before this object is
    // destroyed, or the destructor waits forever in join().
    xcb_connection_t* connect()
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
            return nullptr;
        serverFd_ = fds[1];
        // The thread has to run before xcb_connect_to_fd, which blocks until the setup reply has
        // come.
        thread_ = std::thread([this] { serve(); });
        xcb_connection_t* c = xcb_connect_to_fd(fds[0], nullptr);
        if (xcb_connection_has_error(c)) {
            // Disconnecting closes the client's end even for a failed connection, which lets the
            // server thread finish.
            xcb_disconnect(c);
            return nullptr;
        }
        return c;
    }
    ~ScriptedServer()
    {
        if (thread_.joinable())
            thread_.join(); // ends when the client disconnects
        // Closed only after the join, since the thread reads and writes this descriptor until it
        // ends.
        if (serverFd_ >= 0)
            ::close(serverFd_);
    }

private:
    struct Out {
        std::vector<std::uint8_t> bytes;
        void u8(unsigned v) { bytes.push_back(std::uint8_t(v)); }
        // Low byte first. The cast in u8 drops higher bits, so a value above 65535 keeps just its
        // low 16 bits.
        void u16(unsigned v) { u8(v & 0xFF), u8(v >> 8); }
        void u32(std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
        void pad(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
    };

    // A stream socket may deliver a request in pieces, so this loops until n bytes are in. It
    // returns false on end of stream or error, and true at once for n = 0, as for a request
    // without a body.
    bool readAll(void* p, std::size_t n)
    {
        auto* b = static_cast<std::uint8_t*>(p);
        while (n) {
            const ssize_t r = ::read(serverFd_, b, n);
            if (r <= 0)
                return false;
            b += r, n -= std::size_t(r);
        }
        return true;
    }
    // Gives up quietly when the client has gone; the next readAll in serve() then ends the thread.
    void send(const Out& o)
    {
        std::size_t done = 0;
        while (done < o.bytes.size()) {
            const ssize_t w = ::write(serverFd_, o.bytes.data() + done, o.bytes.size() - done);
            if (w <= 0)
                return;
            done += std::size_t(w);
        }
    }

    void setup()
    {
        Out o;
        // The final 31 is the length of everything after these 8 bytes in 4-byte words: 16 + 16 +
        // 4 + 16 + 40 + 8 + 24 = 124 bytes. Adding a format, depth or visual must raise it, or the
        // client waits for the wrong number of bytes.
        o.u8(1), o.u8(0), o.u16(11), o.u16(0), o.u16(31);
        // Client ids are handed out from 0x00200000 upwards, so they cannot collide with kRoot or
        // kVisual.
        o.u32(1), o.u32(0x00200000), o.u32(0x001FFFFF), o.u32(0);
        o.u16(4), o.u16(65535), o.u8(1), o.u8(2), o.u8(0), o.u8(0), o.u8(32), o.u8(32), o.u8(8), o.u8(255), o.pad(4);
        o.bytes.insert(o.bytes.end(), {'f', 'a', 'k', 'e'});
        o.u8(1), o.u8(1), o.u8(32), o.pad(5);
        // The depth 24 format, the one the root uses; the tests vary its bits per pixel and
        // padding.
        o.u8(24), o.u8(unsigned(bitsPerPixel)), o.u8(unsigned(scanlinePad)), o.pad(5);
        o.u32(kRoot), o.u32(0x20), o.u32(0xFFFFFF), o.u32(0), o.u32(0);
        o.u16(unsigned(width)), o.u16(unsigned(height)), o.u16(100), o.u16(100), o.u16(1), o.u16(1);
        o.u32(kVisual), o.u8(0), o.u8(0), o.u8(24), o.u8(1);
        o.u8(24), o.u8(0), o.u16(1), o.pad(4);
        // With red in 0xFF0000 and little-endian images, the bytes of a pixel come as blue, green,
        // red, unused, the order GetImage writes below.
        o.u32(kVisual), o.u8(4), o.u8(8), o.u16(256), o.u32(0xFF0000), o.u32(0xFF00), o.u32(0xFF), o.pad(4);
        send(o);
    }

    // Writes the first 8 bytes of a reply. A reply is at least 32 bytes long, so each caller adds
    // 24 more itself; words counts only the 4-byte units after those 32.
    static void replyHeader(Out& o, unsigned detail, unsigned sequence, std::uint32_t words)
    {
        o.u8(1), o.u8(detail), o.u16(sequence), o.u32(words);
    }

    void serve()
    {
        // The client connects without authorization data, so its greeting is exactly these 12
        // bytes.
        std::uint8_t hello[12];
        if (!readAll(hello, sizeof hello))
            return;
        setup();
        std::map<std::uint32_t, std::string> atoms;
        // X numbers the requests of a connection from 1, and xcb matches replies by that number,
        // so every request read must advance it, including those that get an error. Replies carry
        // its low 16 bits.
        for (unsigned sequence = 1;; ++sequence) {
            std::uint8_t head[4];
            if (!readAll(head, 4))
                return;
            std::uint32_t words = head[2] | head[3] << 8;
            // The length in the header includes the 4 bytes already read: 3 words leave a body of
            // 8 bytes.
            std::vector<std::uint8_t> body(words ? words * 4 - 4 : 0);
            if (!readAll(body.data(), body.size()))
                return;
            // Offsets count from the body, so they are 4 less than in the protocol's request
            // layout: the x of GetImage, at byte 8 of the request, is at 4 here.
            auto u16 = [&](std::size_t at) { return unsigned(body[at] | body[at + 1] << 8); };
            auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at) | u16(at + 2) << 16); };
            Out o;
            switch (head[0]) {
            case 16: { // InternAtom
                // Unique because the sequence number is, and above the predefined atoms, which end
                // at 68. The name is kept so that GetProperty can recognise it later.
                const std::uint32_t atom = 100 + sequence;
                atoms[atom] = std::string(body.begin() + 4, body.begin() + 4 + u16(0));
                replyHeader(o, 0, sequence, 0);
                o.u32(atom), o.pad(20);
                break;
            }
            // With no extension present there is no shared memory, RandR or XFixes, which leaves
            // the source with core requests such as GetImage.
            case 98: // QueryExtension: none of them
                replyHeader(o, 0, sequence, 0);
                o.pad(24);
                break;
            case 14: // GetGeometry
                replyHeader(o, 24, sequence, 0);
                o.u32(kRoot), o.u16(0), o.u16(0), o.u16(unsigned(width)), o.u16(unsigned(height)), o.u16(0), o.pad(10);
                break;
            case 20: // GetProperty
                if (atoms[u32(4)] == "_NET_WORKAREA" && !workArea.empty()) {
                    // The reply length is true and only the item count below may lie, so xcb still
                    // receives a complete reply and the stream stays in step.
                    replyHeader(o, 32, sequence, std::uint32_t(workArea.size()));
                    o.u32(6 /* CARDINAL */), o.u32(0), o.u32(workAreaClaimed), o.pad(12);
                    for (std::uint32_t v : workArea)
                        o.u32(v);
                } else {
                    // Type and format 0 are how X says that the property does not exist.
                    replyHeader(o, 0, sequence, 0);
                    o.pad(24);
                }
                break;
            case 73: { // GetImage: B = x * 2, G = y * 2, R = 0x80 at depth 24
                const unsigned x0 = u16(4), y0 = u16(6), w = u16(8), h = u16(10);
                // One word for each pixel whatever bitsPerPixel announces; the data fits the
                // description only at 32 bits.
                replyHeader(o, 24, sequence, w * h);
                o.u32(kVisual), o.pad(20);
                for (unsigned y = 0; y < h; ++y)
                    for (unsigned x = 0; x < w; ++x)
                        o.u8(2 * (x0 + x)), o.u8(2 * (y0 + y)), o.u8(0x80), o.u8(0);
                break;
            }
            case 43: // GetInputFocus
                replyHeader(o, 0, sequence, 0);
                o.u32(kRoot), o.pad(20);
                break;
            // An error is 32 bytes long, like the shortest reply. Answering unknown requests this
            // way keeps a client that waits for a reply from hanging.
            default: // BadRequest
                o.u8(0), o.u8(1), o.u16(sequence), o.u32(0), o.u16(0), o.u8(head[0]), o.pad(21);
                break;
            }
            send(o);
        }
    }

    static constexpr std::uint32_t kRoot = 0x100, kVisual = 0x21;
    int serverFd_ = -1;
    std::thread thread_;
};

} // namespace

TEST(ScreenServerReplies, ScriptedServerGivesItsPixels)
{
    ScriptedServer server;
    xcb_connection_t* c = server.connect();
    ASSERT_TRUE(c);
    {
        // The source borrows the connection, so it is destroyed at the end of this block, before
        // the disconnect.
        XcbScreenSource source(c, 0);
        EXPECT_EQ(source.desktopRect(), (Rect{0, 0, 64, 48}));
        Bitmap out;
        source.readRect({10, 5, 20, 12}, out);
        ASSERT_EQ(out.width(), 10);
        // Pixel (0, 0) of the grab is (10, 5) on the screen: blue 2 × 10 = 20, green 2 × 5 = 10.
        // Pixel (9, 6) is (19, 11), giving 38 and 22.
        EXPECT_EQ(out.pixel(0, 0), RGB(0x80, 10, 20));
        EXPECT_EQ(out.pixel(9, 6), RGB(0x80, 22, 38));
    }
    xcb_disconnect(c);
}

TEST(ScreenServerReplies, PixelFormatsWeCannotReadAreAnError)
{
    const struct {
        int bitsPerPixel, scanlinePad;
    } cases[] = {{32, 0}, {32, 4}, {32, 12}, {8, 32}, {16, 32} /* fewer bits than the depth */, {0, 32}};
    for (const auto& format : cases) {
        SCOPED_TRACE(std::to_string(format.bitsPerPixel) + " bits, pad " + std::to_string(format.scanlinePad));
        ScriptedServer server;
        server.bitsPerPixel = format.bitsPerPixel;
        server.scanlinePad = format.scanlinePad;
        xcb_connection_t* c = server.connect();
        ASSERT_TRUE(c);
        {
            // Constructed outside EXPECT_THROW: a bad format must not fail here, only once pixels
            // are read.
            XcbScreenSource source(c, 0);
            Bitmap out;
            EXPECT_THROW(source.readRect({0, 0, 16, 16}, out), Error);
        }
        xcb_disconnect(c);
    }
}

TEST(ScreenServerReplies, PropertyLongerThanItsReplyIsIgnored)
{
    ScriptedServer server;
    server.workArea = {1, 2, 30, 40};
    // Four values are sent but 4096 are claimed. The property is then ignored and the work area
    // falls back to the whole 64 × 48 screen.
    server.workAreaClaimed = 4096;
    xcb_connection_t* c = server.connect();
    ASSERT_TRUE(c);
    {
        XcbScreenSource source(c, 0);
        EXPECT_EQ(source.workArea(), (Rect{0, 0, 64, 48}));
    }
    xcb_disconnect(c);

    // The same values with a true count show that the lie alone caused the fallback. They are x,
    // y, width and height, so the right edge is 1 + 30 = 31 and the bottom 2 + 40 = 42.
    ScriptedServer honest;
    honest.workArea = {1, 2, 30, 40};
    honest.workAreaClaimed = 4;
    c = honest.connect();
    ASSERT_TRUE(c);
    {
        XcbScreenSource source(c, 0);
        EXPECT_EQ(source.workArea(), (Rect{1, 2, 31, 42}));
    }
    xcb_disconnect(c);
}
