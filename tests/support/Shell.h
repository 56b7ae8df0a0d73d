// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs an independent tool through the shell: its exit status and output.
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <utility>

namespace ekx::testing {

inline std::pair<int, std::string> Shell(const std::string& command)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return {-1, out};
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Only the output.
inline std::string Capture(const std::string& command) { return Shell(command).second; }

} // namespace ekx::testing
