// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DetachedProcess.h"

#include "core/FileIO.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ekx {

std::string ExecutablePath()
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

UniqueFd MemoryFileWith(const char* name, const std::vector<std::uint8_t>& bytes)
{
    UniqueFd fd(::memfd_create(name, MFD_CLOEXEC));
    if (!fd)
        return {};
    if (!WriteAll(fd.get(), bytes.data(), bytes.size()) || ::lseek(fd.get(), 0, SEEK_SET) != 0)
        return {};
    return fd;
}

void StartDetached(const std::string& program, const char* option, UniqueFd input, const std::string& variable)
{
    const int fd = input.get();

    // Everything the child needs is prepared before it exists: the
    // windows' module may have threads here, so between fork and exec
    // only async-signal-safe calls.
    const std::size_t nameLength = variable.find('=') + 1;
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, variable.c_str(), nameLength) != 0)
            envText.emplace_back(*e);
    envText.push_back(variable);
    std::vector<char*> envp;
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(option), nullptr};
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Its own session, and a grandchild so that nobody has to wait for it.
        ::setsid();
        if (::fork() != 0)
            ::_exit(0);
        // Nothing of ours stays open or busy: a script reading our output
        // sees its end, the caller's folder can be unmounted.
        if (::chdir("/") != 0)
            ::_exit(127);
        if (fd != 0 && ::dup2(fd, 0) < 0)
            ::_exit(127);
        ::fcntl(0, F_SETFD, 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != 1)
            ::dup2(null, 1);
        if (null >= 0 && null != 2)
            ::dup2(null, 2);
        ::close_range(3, ~0U, 0);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    input.reset();
    if (pid > 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

} // namespace ekx
