// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's screen in a Wayland session: sizes from Qt's screens, pixels
// from a fresh portal picture at each read (a capture reads once), cut to
// the primary screen's part of it.
#include "platform/qt/LinuxServices.h"

#include <functional>
#include <memory>

namespace ekx {

class PortalScreenSource : public QtScreenSource {
public:
    void readRect(const Rect& rect, Bitmap& out) override;
    // A fresh picture of every output, lying around the primary screen.
    std::optional<Bitmap> wholePicture(Rect* at) override;
    // Wayland tells neither the active window nor the pointer.
    bool tellsActiveWindow() override { return false; }
    bool drawsPointer() override { return false; }
    bool hidesWindows() override { return true; }
    // The compositor's own picker, where the session's portal shows one.
    // Throws an Error::Cancel when the user gives up.
    std::unique_ptr<Bitmap> pickWindow() override;
    // Called once while a read waits long on the portal (its permission
    // dialog may be open): see PortalOptions.
    std::function<void()> onSlowAnswer;

protected:
    // The whole layout at the finest output's scale.
    virtual Bitmap takePicture();
    // Where the primary screen's corner lies in such a picture.
    static Point PrimaryInPicture(Point pictureSize);
};

} // namespace ekx
