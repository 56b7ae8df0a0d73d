// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's captures through the desktop portal, when the desktop wants
// a permission: the user is told while the portal keeps us waiting (its
// permission dialog may be open), and a refused or unavailable capture
// offers the desktop's own interactive capture, which needs no stored
// permission, instead of a dead end.
#include "core/Bitmap.h"
#include "core/platform/Dialogs.h"
#include "core/platform/ScreenSource.h"

#include <functional>
#include <memory>
#include <string>

namespace ekx {

// The question asked before the interactive capture; the cause's first line
// comes before it.
extern const char* const kInteractiveOfferQuestion;

// Runs grab. While it waits on a slow portal, status gets the hint (and an
// empty text once a picture came). Where the portal refused (PortalRefused)
// or could not answer (PortalUnavailable), asks the user through dialogs
// and, on yes, returns the portal's interactive picture as it is; on no,
// the original failure goes on. A screen that is not the portal's is just
// read.
std::unique_ptr<Bitmap> GrabWithPortalOffer(ScreenSource& screen, Dialogs& dialogs,
                                            const std::function<void(const std::string&)>& status,
                                            const std::function<std::unique_ptr<Bitmap>()>& grab);

} // namespace ekx
