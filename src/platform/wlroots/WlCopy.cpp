// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wlroots/WlCopy.h"

#include "core/Errors.h"
#include "core/UniqueFd.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ekx {

namespace {

// SIGPIPE ignored while we write to a child that may die first.
struct IgnorePipeSignal {
    struct sigaction old {};
    IgnorePipeSignal()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &old);
    }
    ~IgnorePipeSignal() { ::sigaction(SIGPIPE, &old, nullptr); }
};

} // namespace

void CopyWithWlCopy(const std::vector<std::uint8_t>& bytes, const std::string& mimeType)
{
    const std::string failed = "impossible de copier la capture dans le presse-papiers de Wayland";
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw Error(failed + " : " + std::strerror(errno) + ".");
    UniqueFd readEnd(fds[0]), writeEnd(fds[1]);

    // wl-copy stays behind to serve the copy: it must not hold our standard
    // output or error open, or whoever reads them would wait for it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, readEnd.get(), 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string type = mimeType;
    char arg0[] = "wl-copy", arg1[] = "--type";
    char* argv[] = {arg0, arg1, type.data(), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, "wl-copy", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw Error(failed + (spawned == ENOENT ? " : wl-copy est introuvable (paquet wl-clipboard)."
                                                : std::string(" : ") + std::strerror(spawned) + "."));
    readEnd.reset();

    int writeError = 0;
    {
        const IgnorePipeSignal ignore;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(writeEnd.get(), bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                writeError = errno;
                break;
            }
            done += std::size_t(n);
        }
    }
    writeEnd.reset();

    // It reads everything, then leaves a child of its own serving the copy.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Error(failed + " : wl-copy a échoué (WAYLAND_DISPLAY désigne-t-il le bureau ?).");
    if (writeError)
        throw Error(failed + " : " + std::strerror(writeError) + ".");
}

} // namespace ekx
