// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/capture/screen_grab.h"

#include "core/capture/ScreenChoice.h"

#include <algorithm>

namespace ekx {

// Copies parts of the screen into new bitmaps and blends the mouse pointer in afterwards. Each
// grab settles on a rectangle in screen coordinates, lets the source fill a bitmap of that size,
// then has DrawScreenCursor place the pointer relative to the same rectangle. The pixels must be
// read first, or they would overwrite the pointer. GrabAllScreens and GrabForegroundWindow first
// accept a finished picture from the source when it has one.
void GrabRect(ScreenSource& screen, Bitmap& bitmap, const Rect& rect)
{
    bitmap.reset(rect.right - rect.left, rect.bottom - rect.top);
    if (!bitmap.empty())
        screen.readRect(rect, bitmap);
}

// On failure info keeps what it held, so it may be read only after a true result.
bool TryGetCursorInfo(ScreenSource& screen, CursorImage& info)
{
    auto state = screen.cursor();
    if (!state)
        return false;
    info = std::move(*state);
    return true;
}

void DrawCursor(Bitmap& bitmap, const CursorImage& cursor, int x, int y)
{
    // Clips in cursor coordinates: with x = -5 a 32-pixel-wide cursor starts at its column 5,
    // which lands in bitmap column 0. A cursor wholly outside gives an end at or below the start,
    // and the loops do nothing.
    const int x0 = std::max(0, -x), y0 = std::max(0, -y);
    const int x1 = std::min(cursor.width, bitmap.width() - x);
    const int y1 = std::min(cursor.height, bitmap.height() - y);
    for (int cy = y0; cy < y1; ++cy) {
        std::uint8_t* row = bitmap.scanLine(y + cy);
        const std::uint32_t* src = cursor.argb.data() + static_cast<std::size_t>(cy) * cursor.width;
        for (int cx = x0; cx < x1; ++cx) {
            const std::uint32_t p = src[cx];
            const unsigned a = p >> 24;
            // Only an all-zero pixel is skipped, as it would change nothing. Alpha 0 with a colour
            // still adds that colour to the destination.
            if (a == 0 && (p & 0xFFFFFF) == 0)
                continue;
            std::uint8_t* d = row + 3 * (x + cx);
            // Adding 127 before dividing by 255 rounds to nearest: destination 200 under alpha 128
            // gives (200 * 127 + 127) / 255 = 100. The cap at 255 handles colours larger than
            // their alpha.
            const unsigned inv = 255 - a;
            // Premultiplied "over": source + destination × (1 − alpha).
            d[0] = std::uint8_t(std::min(255u, (p & 0xFF) + (d[0] * inv + 127) / 255));
            d[1] = std::uint8_t(std::min(255u, ((p >> 8) & 0xFF) + (d[1] * inv + 127) / 255));
            d[2] = std::uint8_t(std::min(255u, ((p >> 16) & 0xFF) + (d[2] * inv + 127) / 255));
        }
    }
}

void DrawScreenCursor(ScreenSource& screen, Bitmap& bitmap, const Rect& rect)
{
    CursorImage info;
    if (!TryGetCursorInfo(screen, info) || !info.showing)
        return;
    // DrawCursor indexes argb without checking, so a short pixel array must be stopped here. The
    // casts make the product a size_t one.
    if (info.width <= 0 || info.height <= 0
        || info.argb.size() < static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height))
        return;
    // Position minus hotspot is the image's corner on the screen; the rectangle's origin turns it
    // into a bitmap position: 500 - 4 - 300 = 196.
    DrawCursor(bitmap, info, info.position.x - info.hotspot.x - rect.left, info.position.y - info.hotspot.y - rect.top);
}

std::unique_ptr<Bitmap> GrabRectWithCursor(ScreenSource& screen, bool withCursor, const Rect& rect)
{
    auto bitmap = std::make_unique<Bitmap>();
    GrabRect(screen, *bitmap, rect);
    if (withCursor)
        DrawScreenCursor(screen, *bitmap, rect);
    return bitmap;
}

std::unique_ptr<Bitmap> GrabDesktop(ScreenSource& screen, bool withCursor)
{
    // The primary screen where it lies: on X11 it need not start at (0, 0).
    return GrabRectWithCursor(screen, withCursor, screen.primaryScreenRect());
}

std::unique_ptr<Bitmap> GrabAllScreens(ScreenSource& screen, bool withCursor, Rect* at)
{
    std::unique_ptr<Bitmap> picture;
    if (std::optional<Bitmap> whole = screen.wholePicture(at)) {
        picture = std::make_unique<Bitmap>(std::move(*whole));
    } else {
        // The root holds every monitor; between monitors of different
        // sizes it holds whatever the server keeps there: black instead.
        *at = screen.desktopRect();
        picture = std::make_unique<Bitmap>();
        GrabRect(screen, *picture, *at);
        if (const auto screens = screen.screens(); !screens.empty())
            BlackOutsideScreens(*picture, *at, screens);
    }
    // Both branches rely on *at for the cursor's place, so at must not be null.
    if (withCursor)
        DrawScreenCursor(screen, *picture, *at);
    return picture;
}

std::unique_ptr<Bitmap> GrabForegroundWindow(ScreenSource& screen, bool withCursor)
{
    // The source receives withCursor itself, so no cursor is drawn over its picture here.
    if (auto whole = screen.activeWindowPicture(withCursor))
        return whole;
    const auto rect = screen.foregroundWindowRect();
    if (!rect || rect->isEmpty())
        return GrabDesktop(screen, withCursor);
    return GrabRectWithCursor(screen, withCursor, *rect);
}

} // namespace ekx
