// SPDX-License-Identifier: GPL-3.0-or-later
// KWin's screenshot interface as the program calls it, against a stand-in
// KWin on the session bus that answers each call as a test tells it: the
// options asked, the picture on the pipe, a refusal, and replies whose
// numbers do not describe what was sent.
#include "core/Errors.h"
#include "platform/kwin/KWinScreenshot.h"
#include "support/FakeKWin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using ekx::testing::FakeKWin;
using ekx::testing::KWinAnswer;

// Each test gets its own FakeKWin from SetUp, changes `answer` where it needs another reply, calls
// ekx::KWinCapture and compares the outcome with what the fake noted in `seen`. Three outcomes are
// kept apart: a picture, an empty result with KWin's reason in `why`, and a thrown ekx::Error when
// the reply contradicts itself. Without a session bus, or with the name already taken, the tests
// are skipped rather than failed.
class KWinScreenshot : public ::testing::Test {
protected:
    // A skip here returns at once and keeps the test body from running, which is why the bodies
    // use kwin_ without checking it.
    void SetUp() override
    {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || !*bus)
            GTEST_SKIP() << "no session bus (the tests run under dbus-run-session)";
        kwin_ = std::make_unique<FakeKWin>();
        if (!kwin_->ok())
            GTEST_SKIP() << "org.kde.KWin is taken on this bus";
    }
    std::unique_ptr<FakeKWin> kwin_;
};

TEST_F(KWinScreenshot, OfferedOnlyWhileKWinAnswersOnTheBus)
{
    EXPECT_TRUE(ekx::KWinScreenshotOffered());
    // Destroying the fake takes KWin off the bus. The second call must notice, so an answer
    // remembered from the first would fail here.
    kwin_.reset();
    EXPECT_FALSE(ekx::KWinScreenshotOffered());
}

TEST_F(KWinScreenshot, TheWorkspaceOrTheWindowWithItsFrameAndThePointerOnlyWhenAsked)
{
    using ekx::KWinRequest;
    for (const KWinRequest& r : {KWinRequest{KWinRequest::Workspace, false}, KWinRequest{KWinRequest::Workspace, true},
                                 KWinRequest{KWinRequest::ActiveWindow, false}}) {
        const bool window = r.target == KWinRequest::ActiveWindow;
        SCOPED_TRACE(std::string(window ? "window" : "workspace") + (r.pointer ? " with the pointer" : ""));
        std::string why;
        const auto picture = ekx::KWinCapture(r, &why);
        ASSERT_TRUE(picture) << why;
        // `seen` describes the latest call, so it is read before the loop makes another one. The
        // frame is expected for a window only.
        EXPECT_EQ(kwin_->seen.method, window ? "CaptureActiveWindow" : "CaptureWorkspace");
        EXPECT_EQ(kwin_->seen.cursor, r.pointer);
        EXPECT_EQ(kwin_->seen.decoration, window);
        EXPECT_TRUE(kwin_->seen.native);
        if (window) {
            EXPECT_FALSE(kwin_->seen.shadow);
        }
        ASSERT_EQ(picture->width(), 2);
        ASSERT_EQ(picture->height(), 1);
        // With three bytes a pixel, a row of 2 pixels has 6 bytes: indices 0 and 5 are its two
        // ends.
        EXPECT_EQ(picture->scanLine(0)[0], 1);
        EXPECT_EQ(picture->scanLine(0)[5], 6);
    }
}

TEST_F(KWinScreenshot, ARefusalGivesNoPictureAndKWinsWords)
{
    kwin_->answer.refuse = true;
    std::string why;
    EXPECT_FALSE(ekx::KWinCapture({}, &why));
    EXPECT_EQ(why, "The process is not authorized to take a screenshot");
}

TEST_F(KWinScreenshot, RepliesThatDoNotDescribeThePipeAreAnErrorNeverAPicture)
{
    // Each case breaks one thing in a good answer. The width of 4000000000 does not fit a signed
    // 32-bit int, and the height claims 1048576 rows for an unchanged body.
    const struct {
        const char* what;
        void (*change)(KWinAnswer&);
    } cases[] = {
        {"a body shorter than the rows", [](KWinAnswer& a) { a.body.resize(7); }},
        {"a body longer than the rows", [](KWinAnswer& a) { a.body.push_back(0); }},
        {"no body", [](KWinAnswer& a) { a.body.clear(); }},
        {"a width past the limit", [](KWinAnswer& a) { a.width = 4000000000u; }},
        {"a height the body cannot hold", [](KWinAnswer& a) { a.height = 1u << 20; }},
        {"a stride shorter than a row", [](KWinAnswer& a) { a.stride = 4; }},
        {"an unknown format", [](KWinAnswer& a) { a.format = 3; }},
        {"no format", [](KWinAnswer& a) { a.sendFormat = false; }},
        {"a PNG instead of raw pixels", [](KWinAnswer& a) { a.type = "png"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Start again from a good answer: otherwise the changes would pile up and a case could
        // pass because of an earlier one's fault.
        kwin_->answer = KWinAnswer{};
        c.change(kwin_->answer);
        EXPECT_THROW(ekx::KWinCapture({}), ekx::Error);
    }
}

} // namespace
