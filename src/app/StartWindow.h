// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window and its secondary windows, wired as the program starts.
#include "app/EkranixApplication.h"
#include "core/Bitmap.h"

namespace ekx {

// Shows the main window and runs the event loop until it closes. With a
// picture, the window opens on it as on a fresh capture, ready to annotate.
int StartWindow(EkranixApplication& app, const Bitmap* picture = nullptr);

} // namespace ekx
