// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wlroots/Grim.h"

#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/Ppm.h"
#include "core/UniqueFd.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ekx {

bool GrimInstalled() { return !FindOnPath("grim").empty(); }

std::optional<Bitmap> RunGrim(const GrimRequest& request)
{
    std::vector<std::string> args{"grim", "-t", "ppm"};
    if (request.pointer)
        args.push_back("-c");
    if (!request.output.empty())
        args.insert(args.end(), {"-o", request.output});
    if (!request.region.empty())
        args.insert(args.end(), {"-g", request.region});
    args.push_back("-");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    UniqueFd readEnd(pipeFds[0]), writeEnd(pipeFds[1]);
    // grim writes a few KiB at a time: a larger pipe lets it run on
    // without waiting for us at each write.
    ::fcntl(writeEnd.get(), F_SETPIPE_SZ, 1 << 20);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 1);
    // Its complaints (no screencopy) are not ours: the portal is asked then.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "grim", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    writeEnd.reset();
    if (spawned != 0)
        return std::nullopt;
    // A compositor that never answers does not hang us: grim is ended, and
    // its pipe with it.
    std::mutex mutex;
    std::condition_variable wake;
    bool read = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!wake.wait_for(lock, std::chrono::seconds(30), [&] { return read; }))
            ::kill(pid, SIGKILL);
    });
    std::optional<Bitmap> picture;
    bool unreadable = false;
    std::string why;
    try {
        picture = ReadPpm(readEnd.get());
    } catch (const Error& e) {
        unreadable = true;
        why = e.what();
    }
    {
        const std::lock_guard lock(mutex);
        read = true;
    }
    wake.notify_one();
    watchdog.join();
    readEnd.reset();
    // A grim that still writes is ended: we read no more of it.
    if (unreadable)
        ::kill(pid, SIGTERM);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    if (unreadable)
        throw Error("grim a rendu une image illisible : " + why);
    return picture;
}

} // namespace ekx
