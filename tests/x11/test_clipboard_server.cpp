// SPDX-License-Identifier: GPL-3.0-or-later
// The helper that keeps a copied picture on the clipboard once the program
// has quit, against a real X server, read back by xclip and decoded by
// ImageMagick: exact pixels in both formats, in one piece and in pieces
// (INCR), until another program takes the clipboard.
#include "XServer.h"

#include "core/Bmp.h"
#include "platform/x11/ClipboardServer.h"
#include "core/app/WorkingDir.h"
#include "support/Pictures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace ekx;
using namespace ekx::testing;

namespace {

std::string Rgb(const Bitmap& b)
{
    std::string out;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const std::uint32_t c = b.pixel(x, y);
            out += char(c & 0xff);
            out += char((c >> 8) & 0xff);
            out += char((c >> 16) & 0xff);
        }
    return out;
}

void Save(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Makes a window of a new connection the owner of the selection; the
// connection stays open (and the window the owner) until the server goes.
void TakeSelection(const XServer& server, const char* name)
{
    xcb_connection_t* c = ekx::testing::OwnSelection(server, name);
    ASSERT_NE(c, nullptr);
    static std::vector<xcb_connection_t*> kept;
    kept.push_back(c);
}

class ClipboardServer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.running()); }
    void TearDown() override
    {
        if (helper > 0)
            StopProcess(helper);
    }

    // The server in a child process; returns once it owns the clipboard.
    bool Serve(const Bitmap& picture)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return false;
        helper = fork();
        if (helper == 0) {
            close(ready[0]);
            _exit(ServeClipboardImage(picture, server.display().c_str(), ready[1]));
        }
        close(ready[1]);
        char byte = 0;
        const bool ok = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        return ok;
    }

    // The clipboard in that type, decoded to raw RGB by ImageMagick.
    std::string ReadAs(const std::string& type, const std::string& format)
    {
        const ProcessResult got = server.run({"xclip", "-o", "-selection", "clipboard", "-t", type});
        EXPECT_EQ(got.exitCode, 0) << type;
        const std::string file = files / ("clip." + format);
        Save(file, got.out);
        return server.run({"convert", format + ":" + file, "-depth", "8", "rgb:-"}).out;
    }

    int WaitHelper()
    {
        int status = 0;
        waitpid(helper, &status, 0);
        helper = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void TakeSelection(const char* name) { ::TakeSelection(server, name); }

    XServer server;
    TempDir files;
    pid_t helper = -1;
};

TEST_F(ClipboardServer, ServesExactPixelsUntilAnotherProgramTakesTheClipboard)
{
    // 640 × 480 fits in one property; 800 × 600 in BMP goes in pieces.
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{800, 600}, std::pair{3, 1}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Bitmap picture = Pattern(w, h);
        ASSERT_TRUE(Serve(picture));
        const std::string targets = server.run({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"}).out;
        EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
        EXPECT_NE(targets.find("image/bmp"), std::string::npos) << targets;
        EXPECT_TRUE(ReadAs("image/png", "png") == Rgb(picture));
        EXPECT_TRUE(ReadAs("image/bmp", "bmp") == Rgb(picture));
        EXPECT_NE(server.run({"xclip", "-o", "-selection", "clipboard", "-t", "text/plain"}).exitCode, 0)
            << "a type we do not have is refused";

        // Another program's copy ends our service.
        TakeSelection("CLIPBOARD");
        EXPECT_EQ(WaitHelper(), 0);
    }
}

TEST_F(ClipboardServer, HelperReadsItsFileOnceAndDeletesIt)
{
    // A file of the working folder, as the program makes it for the helper.
    ::setenv("XDG_RUNTIME_DIR", files.path().c_str(), 1);
    auto helperFile = [] {
        std::string name = WorkingDir() + kClipboardFilePrefix + "XXXXXX";
        ::close(::mkstemp(name.data()));
        return name;
    };
    std::string path = helperFile();
    WriteBmpFile(Pattern(50, 40), path);
    ::setenv("DISPLAY", server.display().c_str(), 1);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    helper = fork();
    if (helper == 0) {
        close(ready[0]);
        _exit(ServeClipboardImageFile(path, ready[1]));
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(ReadAs("image/png", "png") == Rgb(Pattern(50, 40)));

    // A file that is not a picture: nothing served, and the caller knows.
    path = helperFile();
    Save(path, "pas une image");
    EXPECT_EQ(ServeClipboardImageFile(path), 1);
    EXPECT_FALSE(std::filesystem::exists(path));
    RemoveWorkingFolder();
    ::unsetenv("DISPLAY");
}

TEST(ClipboardManager, SeenOnlyWhenItOwnsItsSelection)
{
    XServer server;
    ASSERT_TRUE(server.running());
    EXPECT_FALSE(ClipboardManagerRunning(server.display().c_str()));
    TakeSelection(server, "CLIPBOARD_MANAGER");
    EXPECT_TRUE(ClipboardManagerRunning(server.display().c_str()));
}

} // namespace
