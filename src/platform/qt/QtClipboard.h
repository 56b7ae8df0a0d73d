#pragma once
#include "platform/Clipboard.h"

#include <QImage>

namespace ekx {

// A deep copy of a bitmap as a Qt image (24-bit and 8-bit indexed).
QImage ToQImage(const Bitmap& picture);

class QtClipboard : public Clipboard {
public:
    void setImage(const Bitmap& picture) override;
};

} // namespace ekx
