// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandLine.h"
#include "core/app/NotificationRequest.h"
#include "platform/x11/ClipboardServer.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    // The user's language for the system's own texts (strerror) that end
    // our messages; Qt would do the same, but the command line has no Qt
    // application.
    std::setlocale(LC_ALL, "");

    // Our own helper that keeps a copied picture on the clipboard once the
    // program has quit (started by the program itself, never by users).
    if (argc >= 3 && std::strcmp(argv[1], ekx::kServeClipboardOption) == 0)
        return ekx::ServeClipboardMain(argc, argv);

    // Our own helper that shows a capture's notification and answers its
    // buttons (started by the program itself).
    if (argc == 2 && std::strcmp(argv[1], ekx::kNotificationHelperOption) == 0)
        return ekx::NotificationHelperMain(argc, argv);

    // No bus may be started for us, by us or by Qt.
    ekx::ForbidSessionBusAutolaunch();

    // Options: a scripted capture, without the window unless it asks for it.
    if (argc > 1)
        return ekx::RunCommandLine(argc, argv);

    // The window, from the module that holds the widgets.
    return ekx::StartWindowModule(argc, argv);
}
