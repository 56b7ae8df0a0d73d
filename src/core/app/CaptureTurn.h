// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every capture does just before it reads the screen, on the command
// line and in the window alike: it waits for its turn, then has our own
// notifications taken off the screen.
#include "core/UniqueFd.h"

#include <string>

namespace ekx {

// Held for the grab only. Captures of one session take turns: an advisory
// lock (flock) on the user's private folder itself, which the kernel
// releases if the process dies. GNOME drops a portal request made while
// another is pending, and someone pressing Print twice wants two pictures.
// Once the turn is ours, the notification helper, when one runs, closes
// the notifications it shows and answers once the screen is without them;
// we wait for that answer, briefly and bounded. With no helper running
// this costs one refused connect, no wait and no bus. Nothing here fails a
// capture: without a private folder it simply goes on.
class CaptureTurn {
public:
    CaptureTurn();
    CaptureTurn(const CaptureTurn&) = delete;
    CaptureTurn& operator=(const CaptureTurn&) = delete;

private:
    UniqueFd lock_;
};

// The socket on which the notification helper that owns the bus name
// listens for captures about to read the screen, in the user's private
// folder; empty when that folder cannot be used.
std::string NotifierSocketPath();

// How long the helper waits for the server to close its notifications, and
// then for the screen to be repainted without them (three frames at 60 Hz).
inline constexpr int kNotificationsCloseWaitMs = 1000;
inline constexpr int kRepaintWaitMs = 50;

} // namespace ekx
