// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The edge of the KWin module, ekranix-kwin.so: KWin's screenshot interface
// through GIO's D-Bus, loaded by the command line in a Wayland session only,
// so that GLib and GIO cost an X11 capture nothing. No exception crosses it.
#include "core/Bitmap.h"
#include "platform/kwin/KWinScreenshot.h"

#include <string>

namespace ekx {

struct KWinReply {
    enum Status { Done, Refused, Failed, OutOfMemory };
    Status status = Failed;
    Bitmap picture;      // Done
    std::string message; // Refused: KWin's words; Failed: the error to show
};

struct KWinModule {
    bool (*offered)();
    void (*capture)(const KWinRequest* request, KWinReply* reply);
};

// The module's entry, looked up by name: its table of calls.
using KWinEntry = const KWinModule*();
inline constexpr const char* kKWinEntryName = "ekx_kwin_module";
inline constexpr const char* kKWinModuleName = "ekranix-kwin.so";

} // namespace ekx
