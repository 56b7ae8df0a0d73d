// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's sizes around a picture, in logical pixels, as the
// design gives them: named here once for every command that fits the window.
namespace ekx::fitting {

// A picture narrower than this takes the small window, not a fitted one.
inline constexpr int kMinFittedWidth = 418;
// The small window's client area: 382 high after a zone capture, a reload
// or an opened picture, 380 after a window capture or a resize.
inline constexpr int kSmallWidth = 428, kSmallHeight = 382, kSmallHeightShort = 380;
// The small window's scroll box, where the picture scrolls.
inline constexpr int kSmallBoxLeft = 3, kSmallBoxTop = 45, kSmallBoxWidth = 422, kSmallBoxHeight = 259;
// Around a fitted picture: the scroll box's frame and its distances to the
// client edges (one more after a capture), the toolbar, the box and the
// status bar (more after a resize, whose progress bar stays).
inline constexpr int kMarginWidth = 9, kCaptureMarginWidth = 10, kMarginHeight = 76, kResizeMarginHeight = 127;
// A picture as wide as the screen: the box is this much shorter than the window.
inline constexpr int kScreenWideBoxShorter = 150;
// The outer size the window comes back to when a zone choice is abandoned.
inline constexpr int kZoneCancelledWidth = 436, kZoneCancelledHeight = 408;

} // namespace ekx::fitting
