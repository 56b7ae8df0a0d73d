// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a session's desktop portal shows the compositor's own picker, from
// the desktop names the portal itself chooses its back end by.
#include "core/platform/portal/PortalPicker.h"

#include <gtest/gtest.h>

namespace {

TEST(PortalPicker, FromTheSessionsDesktopNames)
{
    struct Case {
        const char* desktops;
        bool picker;
    };
    for (const Case& c : {Case{"GNOME", true}, Case{"ubuntu:GNOME", true}, Case{"GNOME-Classic:GNOME", true},
                          Case{"KDE", true}, Case{"kde", true}, Case{"sway", false}, Case{"Hyprland", false},
                          Case{"wlroots", false}, Case{"GNOME-Flashback", false}, Case{"XGNOME", false},
                          Case{"KDEX:", false}, Case{"", false}, Case{":", false}, Case{"sway::KDE", true}}) {
        SCOPED_TRACE(c.desktops);
        EXPECT_EQ(ekx::PortalOffersPicker(c.desktops), c.picker);
    }
}

} // namespace
