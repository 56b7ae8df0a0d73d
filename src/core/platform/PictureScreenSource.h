// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A screen known only as whole pictures, as the desktop portal hands them
// out: one picture is taken when the first pixel or size is wanted, and
// everything is read from it until discard(). No cursor and no active
// window can be asked of such a source (the grab primitives then fall back
// to the desktop, without a pointer drawn by us).
#include "core/platform/ScreenSource.h"

#include <functional>

namespace ekx {

class PictureScreenSource : public ScreenSource {
public:
    // take() gives the whole screen, or throws Error; it never gives an
    // empty picture.
    explicit PictureScreenSource(std::function<Bitmap()> take);
    // take() also tells the screens it knows, in the picture's coordinates
    // (none: the picture is one screen).
    using TakeWithScreens = std::function<Bitmap(std::vector<ScreenOutput>& screens)>;
    // layout() tells the screens, in the coordinates the picture will have,
    // without taking it.
    using Layout = std::function<std::vector<ScreenOutput>()>;
    explicit PictureScreenSource(TakeWithScreens take, Layout layout = {});

    // The primary screen's part of the picture, or all of it.

    Point primaryScreenSize() override;
    Rect desktopRect() override;
    Rect workArea() override;
    void readRect(const Rect& rect, Bitmap& out) override;
    std::optional<CursorImage> cursor() override { return std::nullopt; }
    std::optional<Rect> foregroundWindowRect() override { return std::nullopt; }
    bool tellsActiveWindow() override { return false; }
    bool drawsPointer() override { return false; }
    bool hidesWindows() override { return true; }
    bool placesOverlay() override { return false; }
    std::vector<ScreenOutput> screens() override;
    // The screens of the picture once taken; before, the layout's, when one
    // was given (else the picture is taken).
    std::vector<ScreenOutput> layout() override;
    // Where the primary screen lies in the picture.
    Rect primaryScreenRect() override;
    // The picture itself, every output from the layout's corner.
    std::optional<Bitmap> wholePicture(Rect* at) override;

    // The picture everything is read from (taken now if not yet).
    const Bitmap& picture();
    // Whether the picture has been taken.
    bool taken() const { return !picture_.empty(); }
    // The next read takes a fresh picture.
    void discard()
    {
        picture_ = Bitmap();
        screens_.clear();
    }

private:
    TakeWithScreens take_;
    Layout layout_;
    std::vector<ScreenOutput> screens_;
    Bitmap picture_;
};

} // namespace ekx
