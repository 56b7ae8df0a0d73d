// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own resampler: inverse-distance weighted mix of the two or
// four source pixels around each output position, truncated. Its output is
// fixed to the last bit (80-bit extended arithmetic, see the .cpp), so any
// change here changes pictures.
#include "core/Bitmap.h"

namespace ekx {

// Where ResizeBilinear reports its progress (the progress window implements
// it; this side knows no toolkit). Calls, in this order:
//   showProgress()                      once the work picture exists
//   setPosition(0)
//   setRange(0, 10 * (newHeight - 1))
//   setPosition(10 * y)                 before the pixels of each output row y
//   setPosition(0)                      once the result is in the caller's bitmap
//   hideProgress()
// If anything fails after showProgress(), hideProgress() is still called
// before the error leaves ResizeBilinear, so the window never stays on the
// screen.
class ResizeProgress {
public:
    virtual ~ResizeProgress() = default;
    virtual void showProgress() = 0;
    virtual void setRange(int minimum, int maximum) = 0;
    virtual void setPosition(int position) = 0;
    virtual void hideProgress() = 0;
};

// Resamples bitmap in place to newWidth x newHeight, 24 bits per pixel.
// An 8-bit bitmap is first converted to 24 bits with the same colours.
// Throws ekx::Error, before showing any progress and with the bitmap's
// pixels untouched (already converted to 24 bits), when newWidth or newHeight
// is below 1 or the bitmap is empty. progress may be null.
void ResizeBilinear(Bitmap& bitmap, int newWidth, int newHeight, ResizeProgress* progress = nullptr);

} // namespace ekx
