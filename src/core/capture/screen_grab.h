// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copies of what is on the screen, as new 24-bit bitmaps. Hiding our own
// windows and waiting beforehand is the callers' business.
#include "core/Bitmap.h"
#include "core/Geometry.h"
#include "core/platform/ScreenSource.h"

#include <memory>

namespace ekx {

// Sets the bitmap to the rectangle's size (24 bits) and copies the screen
// rectangle into it one to one.
void GrabRect(ScreenSource& screen, Bitmap& bitmap, const Rect& rect);

// GrabRect into a new bitmap, with the cursor drawn over it when asked and
// showing.
std::unique_ptr<Bitmap> GrabRectWithCursor(ScreenSource& screen, bool withCursor, const Rect& rect);

// Draws the cursor, when showing, over a bitmap that shows rect of the screen.
void DrawScreenCursor(ScreenSource& screen, Bitmap& bitmap, const Rect& rect);

// The primary screen, (0, 0, width, height).
std::unique_ptr<Bitmap> GrabDesktop(ScreenSource& screen, bool withCursor);

// Every screen at once, as the zone overlay freezes them: the desktop's
// bounding rectangle, black where no screen is, or the source's whole
// picture; *at is where the picture lies in screen coordinates.
std::unique_ptr<Bitmap> GrabAllScreens(ScreenSource& screen, bool withCursor, Rect* at);

// The outer rectangle of the foreground window; the desktop when there is
// no such rectangle.
std::unique_ptr<Bitmap> GrabForegroundWindow(ScreenSource& screen, bool withCursor);

// True when the system told us the cursor state.
bool TryGetCursorInfo(ScreenSource& screen, CursorImage& info);

// Draws a premultiplied ARGB cursor image with its top-left corner at (x, y),
// clipped to the bitmap.
void DrawCursor(Bitmap& bitmap, const CursorImage& cursor, int x, int y);

} // namespace ekx
