// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the desktop portal of this session lets the user pick a window
// (the compositor's own picker, the portal's interactive mode). The portal
// gives no way to ask: a back end without a picker ignores the request and
// hands out the whole screen. xdg-desktop-portal chooses the back end by the
// desktop names of XDG_CURRENT_DESKTOP, so we decide from them too: GNOME's
// and KDE's back ends show a picker; wlroots' (sway, Hyprland...) does not.
#include <string_view>

namespace ekx {

// currentDesktops: XDG_CURRENT_DESKTOP, names separated by ':'.
bool PortalOffersPicker(std::string_view currentDesktops);

} // namespace ekx
