// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's windows on a private X server: Qt and the program's folders
// pointed at the server and at folders of the test's own.
#include "XServer.h"

#include <cstdlib>
#include <string>

namespace ekx::testing {

inline void UseServer(const XServer& server, const std::string& runtime, const std::string& config)
{
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

// The command line an application object of the tests is given.
struct TestArgs {
    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    TestArgs() = default;
    TestArgs(const TestArgs&) = delete;
    TestArgs& operator=(const TestArgs&) = delete;
};

} // namespace ekx::testing
