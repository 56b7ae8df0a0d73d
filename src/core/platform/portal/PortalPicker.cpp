// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/portal/PortalPicker.h"

#include <algorithm>
#include <cctype>

namespace ekx {

namespace {

// Walks the colon-separated desktop names from left to right and answers yes at the first that is
// GNOME or KDE in any letter case; an empty list gives no.
bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

bool PortalOffersPicker(std::string_view currentDesktops)
{
    // Derived desktops name the one they derive from too
    // ("ubuntu:GNOME", "GNOME-Classic:GNOME").
    while (!currentDesktops.empty()) {
        const auto colon = currentDesktops.find(':');
        const std::string_view name = currentDesktops.substr(0, colon);
        if (SameName(name, "GNOME") || SameName(name, "KDE"))
            return true;
        // After the last name npos + 1 would wrap to 0, remove nothing and loop forever.
        if (colon == std::string_view::npos)
            break;
        currentDesktops.remove_prefix(colon + 1);
    }
    return false;
}

} // namespace ekx
