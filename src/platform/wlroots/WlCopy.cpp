// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wlroots/WlCopy.h"

#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/UniqueFd.h"
#include "core/app/WorkingDir.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// wl-copy keeps what it serves in a file under /tmp, whatever TMPDIR says
// (wl-clipboard 2.1), and leaves it there when the session ends under it: a
// whole screen that outlives the logout. Its /tmp is our private folder in
// the runtime folder instead, which the session's end removes: a mount
// namespace of its own, in a user namespace so that no privilege is needed.
// The compositor's socket may lie under the /tmp it no longer sees: it is
// handed over connected (WAYLAND_SOCKET).
struct PrivateTmp {
    std::string folder; // empty: none to offer
    std::string uidMap, gidMap;
    UniqueFd wayland;
    std::vector<std::string> environment;
    std::vector<char*> envp;
};

UniqueFd ConnectToCompositor()
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string path = display && *display ? display : "wayland-0";
    if (path[0] != '/') {
        if (!runtime || runtime[0] != '/')
            return {};
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return {};
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return {};
    return fd;
}

std::unique_ptr<PrivateTmp> ClipboardTmp()
{
    if (std::getenv("WAYLAND_SOCKET"))
        return nullptr;
    auto tmp = std::make_unique<PrivateTmp>();
    try {
        tmp->folder = SessionFolder() + "/clipboard";
    } catch (const Error&) {
        return nullptr;
    }
    if (::mkdir(tmp->folder.c_str(), 0700) != 0 && errno != EEXIST)
        return nullptr;
    struct stat st {};
    if (::lstat(tmp->folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return nullptr;
    tmp->wayland = ConnectToCompositor();
    if (!tmp->wayland)
        return nullptr;
    tmp->uidMap = std::to_string(::getuid()) + " " + std::to_string(::getuid()) + " 1\n";
    tmp->gidMap = std::to_string(::getgid()) + " " + std::to_string(::getgid()) + " 1\n";
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "WAYLAND_SOCKET=", 15) != 0)
            tmp->environment.emplace_back(*e);
    tmp->environment.push_back("WAYLAND_SOCKET=" + std::to_string(tmp->wayland.get()));
    for (std::string& entry : tmp->environment)
        tmp->envp.push_back(entry.data());
    tmp->envp.push_back(nullptr);
    return tmp;
}

// Between fork and exec: system calls only.
bool WriteWhole(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

enum ChildFailure : unsigned char { kNoNamespace = 1, kNoExec = 2 };

[[noreturn]] void Fail(int report, ChildFailure what, int error)
{
    const unsigned char message[2] = {what, static_cast<unsigned char>(error > 255 ? EIO : error)};
    (void)!::write(report, message, sizeof message);
    ::_exit(127);
}

// Reports through `report` (closed on exec) whether the private /tmp could
// not be set up, or wl-copy could not be run.
[[noreturn]] void RunWlCopy(const std::string& program, char* const argv[], int input, int report,
                            const PrivateTmp* tmp)
{
    if (::dup2(input, 0) < 0)
        Fail(report, kNoExec, errno);
    // wl-copy stays behind to serve the copy: it must not hold our standard
    // output or error open, or whoever reads them would wait for it.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0)
        Fail(report, kNoExec, errno);
    ::close(null);
    if (tmp && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
        if (!WriteWhole("/proc/self/setgroups", "deny") || !WriteWhole("/proc/self/uid_map", tmp->uidMap)
            || !WriteWhole("/proc/self/gid_map", tmp->gidMap))
            Fail(report, kNoNamespace, errno);
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        if (::mount(tmp->folder.c_str(), "/tmp", nullptr, MS_BIND, nullptr) != 0
            || ::fcntl(tmp->wayland.get(), F_SETFD, 0) != 0)
            Fail(report, kNoNamespace, errno);
        ::execve(program.c_str(), argv, tmp->envp.data());
        Fail(report, kNoExec, errno);
    }
    // Where namespaces are not allowed, wl-copy runs as it is.
    ::execve(program.c_str(), argv, environ);
    Fail(report, kNoExec, errno);
}

struct Started {
    pid_t pid = -1;
    UniqueFd input; // wl-copy's standard input
    int failure = 0; // ChildFailure
    int error = 0;
};

Started Start(const std::string& program, char* const argv[], const PrivateTmp* tmp)
{
    const std::string failed = "impossible de copier la capture dans le presse-papiers de Wayland";
    int data[2], report[2];
    if (::pipe2(data, O_CLOEXEC) != 0)
        throw Error(failed + " : " + std::strerror(errno) + ".");
    UniqueFd readEnd(data[0]), writeEnd(data[1]);
    if (::pipe2(report, O_CLOEXEC) != 0)
        throw Error(failed + " : " + std::strerror(errno) + ".");
    UniqueFd reportRead(report[0]), reportWrite(report[1]);
    Started started;
    started.pid = ::fork();
    if (started.pid < 0)
        throw Error(failed + " : " + std::strerror(errno) + ".");
    if (started.pid == 0)
        RunWlCopy(program, argv, readEnd.get(), reportWrite.get(), tmp);
    readEnd.reset();
    reportWrite.reset();
    unsigned char message[2] = {};
    ssize_t n;
    while ((n = ::read(reportRead.get(), message, sizeof message)) < 0 && errno == EINTR) {
    }
    if (n == ssize_t(sizeof message)) {
        int status = 0;
        while (::waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {
        }
        started.failure = message[0];
        started.error = message[1];
        return started;
    }
    started.input = std::move(writeEnd);
    return started;
}

} // namespace

void CopyWithWlCopy(const std::vector<std::uint8_t>& bytes, const std::string& mimeType)
{
    const std::string failed = "impossible de copier la capture dans le presse-papiers de Wayland";
    const std::string program = FindOnPath("wl-copy");
    if (program.empty())
        throw Error(failed + " : wl-copy est introuvable (paquet wl-clipboard).");
    std::string type = mimeType;
    char arg0[] = "wl-copy", arg1[] = "--type";
    char* argv[] = {arg0, arg1, type.data(), nullptr};

    std::unique_ptr<PrivateTmp> tmp = ClipboardTmp();
    Started started = Start(program, argv, tmp.get());
    tmp.reset();
    if (started.failure == kNoNamespace)
        started = Start(program, argv, nullptr);
    if (started.failure)
        throw Error(failed + (started.error == ENOENT ? " : wl-copy est introuvable (paquet wl-clipboard)."
                                                      : std::string(" : ") + std::strerror(started.error) + "."));

    int writeError = 0;
    {
        const IgnorePipeSignal ignore;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(started.input.get(), bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                writeError = errno;
                break;
            }
            done += std::size_t(n);
        }
    }
    started.input.reset();

    // It reads everything, then leaves a child of its own serving the copy.
    int status = 0;
    while (::waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Error(failed + " : wl-copy a échoué (WAYLAND_DISPLAY désigne-t-il le bureau ?).");
    if (writeError)
        throw Error(failed + " : " + std::strerror(writeError) + ".");
}

} // namespace ekx
