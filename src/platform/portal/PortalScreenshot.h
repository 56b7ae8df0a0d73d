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
#include <functional>
#include <string>

namespace ekx {

// Refused: the desktop's permission store says no to screenshots for
// programs outside a sandbox (an Error::Cancel: the user's answer). The
// message's second line says how to allow them again (GNOME has no setting
// for it).
class PortalRefused : public Error {
public:
    explicit PortalRefused(const std::string& text) : Error(text, Error::Cancel) {}
};

// The portal could not give the picture without asking: no answer in time
// (a permission dialog left open), or it ended the request on its own.
// The desktop's interactive capture, which needs no stored permission, may
// still work.
class PortalUnavailable : public Error {
public:
    using Error::Error;
};

// The command that stores the permission again, for the user to copy.
extern const char* const kAllowScreenshotsCommand;
// Said when the portal is slow to answer.
extern const char* const kPortalWaitingHint;

struct PortalOptions {
    // The compositor's own picker, where the portal offers one.
    bool interactive = false;
    // How long the answer may take (a desktop may first ask the user).
    std::chrono::milliseconds timeout{60000};
    // Called once when no answer came after slowAfter: the desktop may be
    // asking the user for permission in a dialog.
    std::function<void()> onSlowAnswer;
    std::chrono::milliseconds slowAfter{2000};
};

// One picture of the whole screen, 24-bit, in device pixels. Throws
// Error::Cancel when the user refused (PortalRefused) or cancelled,
// PortalUnavailable when the portal gave no answer in time (the request is
// then closed) or ended it on its own, Error (French, naming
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
