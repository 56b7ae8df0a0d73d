// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/NotifyStart.h"

#include "app/GuiLoader.h"
#include "cli/CommandLine.h"
#include "core/FileIO.h"
#include "core/UniqueFd.h"
#include "core/app/NotificationRequest.h"
#include "platform/linux/DetachedProcess.h"

#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace ekx {

namespace {

// The request as the helper's standard input: a memory file, so that nobody
// waits for the other to read it; none when there is nothing to tell or no
// file could be made.
UniqueFd NotificationRequestFile(const std::vector<std::string>& files, bool copied, const Bitmap& picture,
                                 const RecognizedText* copiedText)
{
    NotificationRequest request;
    std::string cwd;
    {
        std::error_code ec;
        cwd = std::filesystem::current_path(ec).string();
    }
    for (const std::string& f : files) {
        if (f.empty() || (f.front() != '/' && cwd.empty()))
            continue; // the caller's folder is gone: no path to give
        const std::string path = AbsolutePathFrom(f, cwd);
        if (path.front() == '/' && path.size() <= kMaxNotifiedPath && request.files.size() < kMaxNotifiedFiles)
            request.files.push_back(path);
    }
    request.copied = copied;
    if (copiedText && copiedText->lines > 0) {
        request.textLines = copiedText->lines;
        request.textExcerpt = TextExcerpt(copiedText->text);
    }
    if (request.files.empty() && !copied && request.textLines == 0)
        return {};
    MakeThumbnail(picture, kThumbnailSide, request);
    return MemoryFileWith("ekranix-notification", EncodeNotificationRequest(request));
}

} // namespace

void NotifyDesktop(const std::vector<std::string>& files, bool copied, const Bitmap& picture,
                   const RecognizedText* copiedText)
{
    const auto bus = SessionBusAddress();
    if (!bus)
        return;
    // The bus found through $XDG_RUNTIME_DIR/bus is named to the helper,
    // which then never looks for one itself.
    if (UniqueFd request = NotificationRequestFile(files, copied, picture, copiedText))
        StartDetached(ExecutablePath(), kNotificationHelperOption, std::move(request),
                      "DBUS_SESSION_BUS_ADDRESS=" + *bus);
}

int NotificationHelperMain(int argc, char** argv)
{
    try {
        std::vector<std::uint8_t> request = ReadWholeFd(0, "notification", 1024 * 1024);
        if (const UniqueFd null(::open("/dev/null", O_RDONLY | O_CLOEXEC)); null)
            ::dup2(null.get(), 0);
        LoadedGui gui(argc, argv);
        gui->notify(request);
        // Nothing to keep or write: ended at once. QtDBus's own clean-up at
        // exit can wait forever for a bus that went away meanwhile.
        ::_exit(0);
    } catch (...) {
        // A notification is a courtesy: nobody is there to be told it failed.
    }
    return 0;
}

} // namespace ekx
