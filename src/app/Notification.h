// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop's notification once a windowless capture is written or
// copied (org.freedesktop.Notifications on the session bus).
#include "core/Bitmap.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace ekx {

struct CaptureNotice {
    std::vector<std::string> files; // written, in order
    bool copied = false;            // on the clipboard
    const Bitmap* picture = nullptr; // for the thumbnail; may be null
};

// Shows the notice. When wait is true and the server offers actions,
// "Ouvrir" and "Ouvrir le dossier" are offered for the first file and we
// stay until the notification is closed or acted on, or at most waitLimit
// (then it is withdrawn: nobody would answer its buttons). open receives
// the file or folder to open. Silent when there is no bus or no server.
// Needs a QCoreApplication.
void NotifyCapture(const CaptureNotice& notice, bool wait, std::chrono::milliseconds waitLimit,
                   const std::function<void(const std::string&)>& open);

} // namespace ekx
