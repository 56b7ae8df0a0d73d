// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "core/platform/Clipboard.h"

#include <QImage>
#include <QMetaObject>

#include <string>

namespace ekx {

// A deep copy of a bitmap as a Qt image (24-bit and 8-bit indexed).
QImage ToQImage(const Bitmap& picture);

class QtClipboard : public Clipboard {
public:
    QtClipboard();
    ~QtClipboard() override;
    void setImage(const Bitmap& picture) override;
    void setText(const std::string& text) override;

    // At quit, while the clipboard still holds our picture (or text) and no clipboard
    // manager will take it from Qt, a helper of ours (`program`
    // --serve-clipboard) keeps serving it; in a Wayland session, wl-copy. Done by itself when the
    // application quits; false when the picture could not be handed on.
    bool keepAfterQuit(const std::string& program);

private:
    // What we last put on the clipboard: a picture, or text.
    Bitmap placed_;
    std::string placedText_;
    QMetaObject::Connection quitHook_;
};

} // namespace ekx
