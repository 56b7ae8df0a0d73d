// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The photographic negative of a picture.
#include "core/Bitmap.h"

namespace ekx {

// Turns bitmap into its negative in place (an 8-bit one becomes 24-bit
// first) and returns it. Row padding is left alone.
Bitmap& NegateBitmap(Bitmap& bitmap);

} // namespace ekx
