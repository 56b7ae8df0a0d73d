// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The screen of a Wayland session, through the desktop portal
// (org.freedesktop.portal.Screenshot on the session bus). Needs a Qt
// application object: the answer arrives as a signal, while an event loop
// runs (the window is never frozen waiting for it).
#include "core/Bitmap.h"
#include "core/Errors.h"

#include <chrono>
#include <string>

namespace ekx {

// The user refused or cancelled the capture in the portal's own dialog.
class PortalCancelled : public Error {
public:
    using Error::Error;
};

struct PortalOptions {
    // The compositor's own picker, where the portal offers one.
    bool interactive = false;
    // How long the answer may take (a desktop may first ask the user).
    std::chrono::milliseconds timeout{60000};
};

// One picture of the whole screen, 24-bit, in device pixels. Throws
// PortalCancelled when refused or cancelled, Error (French, naming the
// cause) when there is no portal, no Screenshot in it, no answer in time or
// no readable picture. Never a black picture in place of the screen.
Bitmap TakePortalScreenshot(const PortalOptions& options = {});

// The picture the portal answered with, read as untrusted input: a local
// file:// URI, a regular file of ours opened without following a link,
// a PNG of bounded size. The file is removed when it is one the portal
// made for this request (fresh, in a temporary folder, of ours, not linked
// elsewhere); a picture kept elsewhere by the desktop is left alone.
Bitmap ReadPortalPicture(const std::string& uri, std::chrono::system_clock::time_point requestedAt);

} // namespace ekx
