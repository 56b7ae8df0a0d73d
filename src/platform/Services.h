// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop services a window works with, handed in at creation so tests
// can replace each one.
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/Pause.h"
#include "platform/ScreenSource.h"
#include "platform/Shell.h"

namespace ekx {

struct Services {
    ScreenSource& screen;
    Dialogs& dialogs;
    Pause& pause;
    Shell& shell;
    Clipboard& clipboard;
};

} // namespace ekx
