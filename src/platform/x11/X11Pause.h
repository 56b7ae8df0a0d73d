// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "core/platform/Pause.h"

class QWidget;

namespace ekx {

// Flushes what we asked of the X server (so hidden windows really go), then
// sleeps.
class X11Pause : public Pause {
public:
    void pause(int milliseconds) override;
};

// After hide(): waits (briefly) until the X server and the window manager
// have taken the window and its frame off the screen. No-op off X11.
void WaitUntilUnmapped(QWidget* window);

// Round trip on Qt's own X connection: every request made so far has been
// carried out by the server when it returns. No-op off X11.
void SyncWithXServer();

} // namespace ekx
