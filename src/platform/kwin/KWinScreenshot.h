// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// KWin's own screenshot interface (org.kde.KWin.ScreenShot2 on the session
// bus), as Plasma's screenshot tool uses it: the workspace or the active
// window, the pointer only when asked, the pixels on a pipe we pass, nothing
// written to disk. KWin grants it only to a program whose installed desktop
// entry names the interface in X-KDE-DBUS-Restricted-Interfaces, with the
// program's absolute path in Exec; any other caller is refused, and then
// the desktop portal is asked instead.
#include "core/Bitmap.h"

#include <optional>
#include <string>

namespace ekx {

// True when KWin answers on the session bus with its screenshot object:
// told by the bus, whatever the session's variables say.
bool KWinScreenshotOffered();

struct KWinRequest {
    enum Target { Workspace, ActiveWindow };
    Target target = Workspace;
    bool pointer = false;
};

// The picture, or nullopt when KWin refuses or cannot answer (why then
// says what it said). Throws Error when what it sends is not a picture.
std::optional<Bitmap> KWinCapture(const KWinRequest& request, std::string* why = nullptr);

} // namespace ekx
