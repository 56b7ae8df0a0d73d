// SPDX-License-Identifier: GPL-3.0-or-later
// sway's answers (the outputs, the focused window) and where a window lies
// in grim's picture; a socket that answers too much is not believed.
#include "core/capture/ScreenChoice.h"
#include "platform/wlroots/SwayIpc.h"
#include "platform/wlroots/WlrootsScreenSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using ekx::Rect;

// The only focused node sits under floating_nodes, so a search through nodes alone would miss it.
// Its title bar covers y from 80 to 105, just above the window's own rectangle, which starts at
// 105.
const char* kTree = R"({"type":"root","focused":false,"nodes":[
  {"type":"output","name":"HEADLESS-1","focused":false,"nodes":[
    {"type":"workspace","focused":false,"nodes":[
      {"type":"con","focused":false,"rect":{"x":0,"y":0,"width":50,"height":50},"nodes":[]}],
     "floating_nodes":[
      {"type":"floating_con","focused":true,"border":"normal",
       "rect":{"x":100,"y":105,"width":204,"height":102},
       "deco_rect":{"x":100,"y":80,"width":204,"height":25},"nodes":[]}]}]}]})";

TEST(SwayIpc, TheFocusedWindowWithItsTitleBar)
{
    // The result joins the two rectangles: the top comes from the title bar (80), the bottom from
    // the window (105 + 102 = 207), and the right edge is 100 + 204 = 304.
    EXPECT_EQ(ekx::ParseSwayFocusedWindow(kTree), (Rect{100, 80, 304, 207}));
}

TEST(SwayIpc, NoWindowWhereNoneIsFocusedOrTheAnswerIsNotBelieved)
{
    // The innermost node would be accepted by itself, so its 200 wrappers alone are the reason for
    // the refusal.
    std::string deep = R"({"type":"con","focused":true,"rect":{"x":1,"y":1,"width":5,"height":5}})";
    for (int i = 0; i < 200; ++i)
        deep = R"({"type":"con","nodes":[)" + deep + "]}";
    struct Case {
        const char* what;
        std::string json;
    };
    // Each answer breaks one rule: the focused node must be a window, have an area, and lie at
    // coordinates that fit. The value 1e300 is valid JSON but far beyond any integer coordinate,
    // so it has to be refused before it is converted.
    const Case cases[] = {
        {"a workspace focused", R"({"nodes":[{"type":"workspace","focused":true,"rect":{"x":0,"y":0,"width":9,"height":9}}]})"},
        {"nothing focused", R"({"nodes":[{"type":"con","focused":false,"rect":{"x":0,"y":0,"width":9,"height":9}}]})"},
        {"an empty rectangle", R"({"nodes":[{"type":"con","focused":true,"rect":{"x":0,"y":0,"width":0,"height":9}}]})"},
        {"far away", R"({"nodes":[{"type":"con","focused":true,"rect":{"x":1e300,"y":0,"width":9,"height":9}}]})"},
        {"too deep", deep},
        {"not JSON", "{\"nodes\":["},
        {"a list", "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ekx::ParseSwayFocusedWindow(c.json), std::nullopt);
    }
}

TEST(SwayIpc, ActiveOutputsAndTheirPlaceInGrimsPicture)
{
    // Two of the four outputs must go: OFF because it is inactive, and C although it is active,
    // for its scale of 1000.
    const auto outputs = ekx::ParseSwayOutputs(R"([
      {"name":"A","active":true,"scale":1,"rect":{"x":0,"y":0,"width":640,"height":480}},
      {"name":"OFF","active":false,"scale":1,"rect":{"x":0,"y":0,"width":0,"height":0}},
      {"name":"B","active":true,"scale":2,"rect":{"x":640,"y":100,"width":200,"height":150}},
      {"name":"C","active":true,"scale":1000,"rect":{"x":0,"y":0,"width":10,"height":10}}])");
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[1].name, "B");
    // The layout at the largest scale, the first output primary.
    EXPECT_EQ(ekx::SwayPictureSize(outputs), (ekx::Point{1680, 960}));
    // Every logical coordinate is multiplied by the largest scale, 2, even on output A whose own
    // scale is 1. The layout spans 640 + 200 = 840 by 480, hence a picture of 1680 × 960, and B's
    // top-left (640, 100) lands on (1280, 200).
    const auto screens = ekx::ScreensInPicture(ekx::SwayLayoutLogical(outputs), ekx::SwayPictureSize(outputs));
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0], (ekx::ScreenOutput{"A", {0, 0, 1280, 960}, true}));
    EXPECT_EQ(screens[1], (ekx::ScreenOutput{"B", {1280, 200, 1680, 500}, false}));
    // The window goes through the same doubling: right edge 304 to 608, bottom edge 207 to 414.
    EXPECT_EQ(ekx::WindowInPicture(outputs, {100, 80, 304, 207}, {1680, 960}), (Rect{200, 160, 608, 414}));
}

// A sway of our own on a socket, answering one request with what it is given.
class FakeSway : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number keeps test processes running at the same time from taking each
        // other's socket.
        path_ = ::testing::TempDir() + "sway-ipc-" + std::to_string(::getpid()) + ".sock";
        ::unlink(path_.c_str());
        listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path_.c_str());
        ASSERT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Listening starts before any client call, so a connection made before the server thread
        // reaches accept waits in the queue instead of being refused.
        ASSERT_EQ(::listen(listener_, 1), 0);
        ::setenv("SWAYSOCK", path_.c_str(), 1);
    }
    void TearDown() override
    {
        // The thread still uses listener_, so it has to end before the socket is closed.
        // Destroying a std::thread that was not joined would also end the whole process.
        if (server_.joinable())
            server_.join();
        ::close(listener_);
        ::unlink(path_.c_str());
        ::unsetenv("SWAYSOCK");
    }
    // Answers with a header announcing `length` bytes, then `body`.
    void Answer(std::uint32_t length, std::string body)
    {
        // The length and body are held by the thread itself, since Answer returns before they are
        // sent. Each call serves one connection, so a client call must follow it or the join waits
        // in accept.
        server_ = std::thread([this, length, body = std::move(body)] {
            const int fd = ::accept(listener_, nullptr, nullptr);
            char request[14];
            // A request without payload is 14 bytes: a 6-byte mark, a 4-byte length and a 4-byte
            // message type. The reply repeats the mark and type and puts the announced length
            // between them, in the machine's byte order and whether or not it matches the body.
            if (::read(fd, request, sizeof request) == 14) {
                std::string answer(request, 6);
                answer.append(reinterpret_cast<const char*>(&length), 4);
                answer.append(request + 10, 4);
                answer += body;
                (void)!::write(fd, answer.data(), answer.size());
            }
            ::close(fd);
        });
    }
    std::string path_;
    int listener_ = -1;
    std::thread server_;
};

TEST_F(FakeSway, TheTreeIsAskedOnTheSocket)
{
    Answer(std::uint32_t(std::strlen(kTree)), kTree);
    EXPECT_EQ(ekx::SwayFocusedWindow(), (Rect{100, 80, 304, 207}));
}

TEST_F(FakeSway, AnAnswerPastTheLimitOrCutShortIsNotRead)
{
    // The header announces 2 GiB in front of a body that is valid, so the refusal can come only
    // from the announced length.
    Answer(std::uint32_t(1) << 31, kTree);
    EXPECT_EQ(ekx::SwayFocusedWindow(), std::nullopt);
    // Answer assigns a new thread to server_, and assigning over one that is still joinable ends
    // the process.
    server_.join();
    // Ten bytes more are announced than sent, and then the connection closes. The tree that
    // arrived is complete, yet it must not be used.
    Answer(std::uint32_t(std::strlen(kTree)) + 10, kTree);
    EXPECT_EQ(ekx::SwayFocusedWindow(), std::nullopt);
}

TEST(SwayIpc, NoSwayNoAnswer)
{
    ::unsetenv("SWAYSOCK");
    EXPECT_EQ(ekx::SwayOutputs(), std::nullopt);
    ::setenv("SWAYSOCK", "/nonexistent/sway.sock", 1);
    // A variable that names no socket gives the same empty result as no variable at all.
    EXPECT_EQ(ekx::SwayFocusedWindow(), std::nullopt);
    ::unsetenv("SWAYSOCK");
}

} // namespace
