// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Session.h"

#include <cstdlib>
#include <cstring>

namespace ekx {

bool IsWaylandSession()
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    // An empty WAYLAND_DISPLAY counts as unset; the session type then decides, by an exact,
    // case-sensitive match.
    if (display && *display)
        return true;
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return type && std::strcmp(type, "wayland") == 0;
}

} // namespace ekx
