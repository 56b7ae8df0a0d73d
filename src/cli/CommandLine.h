// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "ekranix" with options: a capture without the window, written or copied,
// for scripts and desktop shortcuts.

namespace ekx {

// Runs the command line and gives the exit status: 0 done, 1 usage error or
// cancelled selection, 2 failed capture or write. A capture without -s, -c
// or -e creates no Qt application at all.
int RunCommandLine(int argc, char** argv);

// The notification helper (kNotificationHelperOption): shows the request
// read from standard input and, where the server has buttons, answers them
// for every capture until their notifications are gone.
int NotificationHelperMain(int argc, char** argv);

// No option: loads the windows' module and runs the main window.
int StartWindowModule(int argc, char** argv);

} // namespace ekx
