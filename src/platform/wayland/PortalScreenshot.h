// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The screen of a Wayland session, through the desktop portal
// (org.freedesktop.portal.Screenshot on the session bus). Needs a Qt
// application object: the answer arrives as a signal, while an event loop
// runs (the window is never frozen waiting for it).
#include "core/Bitmap.h"
#include "core/Errors.h"

#include <chrono>
#include <ctime>
#include <string>

namespace ekx {

struct PortalOptions {
    // The compositor's own picker, where the portal offers one.
    bool interactive = false;
    // How long the answer may take (a desktop may first ask the user).
    std::chrono::milliseconds timeout{60000};
};

// One picture of the whole screen, 24-bit, in device pixels. Throws
// Error::Cancel when the user refused or cancelled (in the dialog or, once
// for all, in the desktop's permission store), Error (French, naming
// the cause) when there is no portal, no Screenshot in it, no answer in
// time, a portal that failed on its own (an error, an end without a picture
// that no refusal explains, its process gone) or no readable picture.
// Never a black picture in place of the screen.
Bitmap TakePortalScreenshot(const PortalOptions& options = {});

// The picture the portal answered with, read as untrusted input: a local
// file:// URI, a regular file of ours opened without following a link,
// a PNG of bounded size, refused when cut short. The file is removed once
// read when the portal made it for this request (PortalMadeFileForRequest,
// wherever it lies: a desktop's Pictures folder too); a file that existed
// before the request (requestedAt: PortalRequestTime()) is left alone.
Bitmap ReadPortalPicture(const std::string& uri, timespec requestedAt);

} // namespace ekx
