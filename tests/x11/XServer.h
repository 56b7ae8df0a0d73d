// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private X server for a test program: Xvfb on a display number it picks
// itself, optionally openbox on it with its own home folder, both stopped
// when the object goes. DISPLAY is given to child processes only; this
// process connects with connect().
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ekx::testing {

struct ProcessResult {
    int exitCode = -1; // -1: did not start or did not exit normally
    std::string out;   // its standard output
};

// Starts argv with the current environment, overridden by "NAME=value"
// entries. fds: {child fd, our fd} pairs to hand over.
inline pid_t SpawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& overrides,
                          const std::vector<std::pair<int, int>>& fds = {})
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const auto name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& o : overrides)
            replaced = replaced || o.compare(0, name.size(), name) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), overrides.begin(), overrides.end());
    std::vector<char*> envp, args;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& a : argCopy)
        args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto& [child, ours] : fds)
        posix_spawn_file_actions_adddup2(&actions, ours, child);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// SIGTERM, then SIGKILL if it is still there after a few seconds.
inline void StopProcess(pid_t pid, int signal = SIGTERM)
{
    if (pid <= 0)
        return;
    kill(pid, signal);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Runs a program to its end and returns its exit code and output.
inline ProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& overrides)
{
    ProcessResult result;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    const pid_t pid = SpawnProcess(argv, overrides, {{1, pipeFds[1]}});
    close(pipeFds[1]);
    if (pid > 0) {
        char buffer[65536];
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            result.out.append(buffer, std::size_t(n));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
    }
    close(pipeFds[0]);
    return result;
}

class XServer {
public:
    // extraArgs: more Xvfb options, e.g. {"-extension", "MIT-SHM"}.
    explicit XServer(int width = 1280, int height = 1024, int depth = 24,
                     const std::vector<std::string>& extraArgs = {})
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        // The server writes the display number it chose on this descriptor
        // once it accepts connections.
        const int childFd = 9;
        std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(childFd), "-screen", "0",
                                      std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth),
                                      "-noreset", "-nolisten", "tcp"};
        argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
        // Its chatter about display numbers in use would bury the test output.
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        xvfbPid_ = SpawnProcess(argv, {}, {{childFd, fds[1]}, {2, quiet}});
        close(quiet);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (xvfbPid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            if (poll(&p, 1, 100) <= 0)
                continue;
            char ch;
            if (read(fds[0], &ch, 1) != 1)
                break;
            if (ch == '\n')
                break;
            number += ch;
        }
        close(fds[0]);
        if (!number.empty())
            display_ = ":" + number;
    }

    ~XServer()
    {
        stopWindowManager();
        StopProcess(xvfbPid_);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return xvfbPid_ > 0 && !display_.empty(); }
    const std::string& display() const { return display_; }

    // What child processes need to reach this server (and openbox's home).
    std::vector<std::string> environment() const
    {
        std::vector<std::string> env{"DISPLAY=" + display_};
        if (!home_.empty()) {
            env.push_back("HOME=" + home_);
            env.push_back("XDG_CONFIG_HOME=" + home_ + "/.config");
            env.push_back("XDG_CACHE_HOME=" + home_ + "/.cache");
            env.push_back("XDG_DATA_HOME=" + home_ + "/.local/share");
        }
        return env;
    }

    ProcessResult run(const std::vector<std::string>& argv) const { return RunProcess(argv, environment()); }

    // A new connection of this process to the server; the caller disconnects.
    xcb_connection_t* connect() const
    {
        xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
        if (c && xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return nullptr;
        }
        return c;
    }

    // Starts openbox and waits until it has announced itself on the root.
    bool startWindowManager()
    {
        if (wmPid_ > 0)
            return true;
        if (home_.empty()) {
            std::string tmpl = (std::filesystem::temp_directory_path() / "ekx-openbox-XXXXXX").string();
            if (!mkdtemp(tmpl.data()))
                return false;
            home_ = tmpl;
        }
        wmPid_ = SpawnProcess({"openbox", "--sm-disable"}, environment());
        for (int i = 0; i < 200 && wmPid_ > 0; ++i) {
            if (supportingWmCheck())
                return managesWindows();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // signal SIGKILL leaves its root properties behind, as a crash does.
    void stopWindowManager(int signal = SIGTERM)
    {
        StopProcess(wmPid_, signal);
        wmPid_ = -1;
        if (!home_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(home_, ec);
            home_.clear();
        }
    }

private:
    // The window manager's check window, when it exists and names itself.
    bool supportingWmCheck() const
    {
        xcb_connection_t* c = connect();
        if (!c)
            return false;
        const char* name = "_NET_SUPPORTING_WM_CHECK";
        auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        bool ok = false;
        if (atom) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            auto read = [&](xcb_window_t w) -> xcb_window_t {
                auto* r = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, w, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
                xcb_window_t v = XCB_NONE;
                if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
                    v = *static_cast<xcb_window_t*>(xcb_get_property_value(r));
                std::free(r);
                return v;
            };
            const xcb_window_t check = read(root);
            ok = check != XCB_NONE && read(check) == check;
            std::free(atom);
        }
        xcb_disconnect(c);
        return ok;
    }

    // openbox announces itself before it manages windows: a window mapped
    // in between stays unmanaged. Ready once a probe window gets WM_STATE.
    bool managesWindows() const
    {
        xcb_connection_t* c = connect();
        if (!c)
            return false;
        const char* name = "WM_STATE";
        auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        bool managed = false;
        for (int attempt = 0; atom && attempt < 20 && !managed; ++attempt) {
            const xcb_window_t probe = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            xcb_map_window(c, probe);
            xcb_flush(c);
            for (int i = 0; i < 20 && !managed; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
                auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, probe, atom->atom, XCB_ATOM_ANY, 0, 2),
                                                 nullptr);
                managed = r && r->type != XCB_NONE;
                std::free(r);
            }
            xcb_destroy_window(c, probe);
        }
        std::free(atom);
        xcb_disconnect(c);
        return managed;
    }

    pid_t xvfbPid_ = -1;
    pid_t wmPid_ = -1;
    std::string display_;
    std::string home_;
};

// A window of a new connection made the owner of the selection name, the
// server having seen it; the window owns it until the connection closes.
// nullptr when the server cannot be reached.
inline xcb_connection_t* OwnSelection(const XServer& server, const char* name)
{
    xcb_connection_t* c = server.connect();
    if (!c)
        return nullptr;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    if (!atom) {
        xcb_disconnect(c);
        return nullptr;
    }
    xcb_set_selection_owner(c, w, atom->atom, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // round trip
    std::free(atom);
    return c;
}

} // namespace ekx::testing
