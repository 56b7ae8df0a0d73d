// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/PictureScreenSource.h"

#include "core/Errors.h"

#include <utility>

namespace ekx {

// Answers screen sizes, rectangles and pixel reads from one picture, which picture() takes on
// first need and keeps until discard(). Coordinates therefore start at the picture's top-left
// corner. Only layout() can list the screens without taking it, when a layout callback was given.
// This constructor wraps a callback that reports no screens, so the whole picture counts as the
// primary one.
PictureScreenSource::PictureScreenSource(std::function<Bitmap()> take)
    : take_([take = std::move(take)](std::vector<ScreenOutput>&) { return take(); })
{
}

PictureScreenSource::PictureScreenSource(TakeWithScreens take, Layout layout)
    : take_(std::move(take)), layout_(std::move(layout))
{
}

std::vector<ScreenOutput> PictureScreenSource::layout()
{
    if (picture_.empty() && layout_)
        return layout_();
    return screens();
}

const Bitmap& PictureScreenSource::picture()
{
    if (picture_.empty()) {
        std::vector<ScreenOutput> screens;
        Bitmap taken = take_(screens);
        if (taken.empty() || taken.format() != PixelFormat::pf24bit)
            throw Error("le bureau a rendu une image vide au lieu de l'écran.");
        // Stored only after the check: a failed take leaves picture_ empty, and the next call
        // tries again.
        picture_ = std::move(taken);
        screens_ = std::move(screens);
    }
    return picture_;
}

Rect PictureScreenSource::primaryScreenRect()
{
    const Bitmap& p = picture();
    for (const ScreenOutput& s : screens_)
        if (s.primary)
            return s.rect;
    return {0, 0, p.width(), p.height()};
}

std::optional<Bitmap> PictureScreenSource::wholePicture(Rect* at)
{
    const Bitmap& p = picture();
    *at = {0, 0, p.width(), p.height()};
    return p;
}

Point PictureScreenSource::primaryScreenSize()
{
    const Rect r = primaryScreenRect();
    return {r.width(), r.height()};
}

std::vector<ScreenOutput> PictureScreenSource::screens()
{
    // Called for its effect: taking the picture is what fills screens_.
    picture();
    return screens_;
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
    // Black where the rectangle leaves the picture; within it, every pixel
    // is written.
    if (rect.left < 0 || rect.top < 0 || rect.left + out.width() > p.width() || rect.top + out.height() > p.height())
        out.reset(out.width(), out.height());
    // Negated offsets bring the rectangle's corner to out's origin: with left at 100, picture
    // column 100 lands in column 0.
    CopyRect(p, out, -rect.left, -rect.top);
}

} // namespace ekx
