// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PictureScreenSource.h"

#include "core/Errors.h"

#include <utility>

namespace ekx {

PictureScreenSource::PictureScreenSource(std::function<Bitmap()> take) : take_(std::move(take)) {}

const Bitmap& PictureScreenSource::picture()
{
    // Taken at first use, then kept: size and pixel reads all see the same picture. A failed take
    // leaves picture_ empty, so the next call tries again.
    if (picture_.empty()) {
        Bitmap taken = take_();
        if (taken.empty() || taken.format() != PixelFormat::pf24bit)
            throw Error("le bureau a rendu une image vide au lieu de l'écran.");
        picture_ = std::move(taken);
    }
    return picture_;
}

Point PictureScreenSource::primaryScreenSize()
{
    const Bitmap& p = picture();
    return {p.width(), p.height()};
}

Rect PictureScreenSource::desktopRect()
{
    const Bitmap& p = picture();
    return {0, 0, p.width(), p.height()};
}

Rect PictureScreenSource::workArea() { return desktopRect(); }

void PictureScreenSource::readRect(const Rect& rect, Bitmap& out)
{
    const Bitmap& p = picture();
    out.reset(out.width(), out.height());
    // Only the rect's origin counts, the size being out's: for a rect at (100, 50), picture pixel
    // (100, 50) lands at (0, 0).
    CopyRect(p, out, -rect.left, -rect.top);
}

} // namespace ekx
