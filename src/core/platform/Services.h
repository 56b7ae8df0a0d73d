// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop services a window works with, handed in at creation so tests
// can replace each one.
#include "core/platform/Clipboard.h"
#include "core/platform/Dialogs.h"
#include "core/platform/Pause.h"
#include "core/platform/ScreenSource.h"
#include "core/platform/Shell.h"

namespace ekx {

struct Services {
    ScreenSource& screen;
    Dialogs& dialogs;
    Pause& pause;
    Shell& shell;
    Clipboard& clipboard;
};

} // namespace ekx
