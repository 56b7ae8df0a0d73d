// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/CaptureTurn.h"

#include "core/app/WorkingDir.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace ekx {

namespace {

constexpr const char* kNotifierSocket = "notifier";
// The helper's own bounds, and a margin for a helper busy a moment.
constexpr int kAnswerWaitMs = kNotificationsCloseWaitMs + kRepaintWaitMs + 500;

std::string Folder()
{
    try {
        return SessionFolder();
    } catch (const std::exception&) {
        return {};
    }
}

// The lock is on the private folder itself: no file of its own is left
// there once the capture is done.
UniqueFd TakeTurn(const std::string& folder)
{
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return {};
    // As long as the capture before us takes: a portal's permission dialog
    // may be waiting for an answer.
    while (::flock(fd.get(), LOCK_EX) != 0)
        if (errno != EINTR)
            return {};
    return fd;
}

// The helper answers (one byte, or the end of the connection) once its
// notifications are off the screen; no helper, no connection.
void CloseOurNotifications(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const UniqueFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s || ::connect(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return;
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd p{s.get(), POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) >= 0 || errno != EINTR)
            return;
    }
}

} // namespace

std::string NotifierSocketPath()
{
    const std::string folder = Folder();
    return folder.empty() ? std::string() : folder + "/" + kNotifierSocket;
}

CaptureTurn::CaptureTurn()
{
    const std::string folder = Folder();
    if (folder.empty())
        return;
    lock_ = TakeTurn(folder);
    CloseOurNotifications(folder + "/" + kNotifierSocket);
}

} // namespace ekx
