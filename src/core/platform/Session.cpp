// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/Session.h"

#include <cstdlib>
#include <cstring>

namespace ekx {

// Reads the session kind from environment variables, and ChooseScreenRoute turns it into a route
// by taking the first rule in kRoutes that applies, or X11 when none does.
bool IsWaylandSession()
{
    if (HasWaylandDisplay())
        return true;
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return type && std::strcmp(type, "wayland") == 0;
}

bool HasWaylandDisplay()
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return display && *display;
}

namespace {

struct RouteRule {
    ScreenRoute route;
    bool (*applies)();
};

// Tried in order; the most specific desktop first.
constexpr RouteRule kRoutes[] = {
    {ScreenRoute::Wayland, IsWaylandSession},
};

} // namespace

ScreenRoute ChooseScreenRoute()
{
    for (const RouteRule& rule : kRoutes)
        if (rule.applies())
            return rule.route;
    return ScreenRoute::X11;
}

} // namespace ekx
