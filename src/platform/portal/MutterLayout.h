// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// GNOME's compositor (Mutter) lays its monitors out in device pixels
// unless told otherwise ("physical" layout mode, the default): the outputs'
// places and sizes that Qt reads then already count device pixels, though
// each output says its scale, and the screen's picture is at scale 1.
// Told by Mutter itself (org.gnome.Mutter.DisplayConfig on the session
// bus), never guessed from the desktop's name.

namespace ekx {

// True when the session's compositor is Mutter laying its monitors out in
// device pixels; false elsewhere (another compositor, no bus, no answer).
// Needs a Qt application object.
bool MutterLayoutInDevicePixels();

} // namespace ekx
