// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The capture in progress: set from a grab, copied into the picture and
// released before the command ends; a zone capture keeps the frozen screen
// here until the overlay's mouse release.
#include "core/Bitmap.h"

#include <memory>

namespace ekx {

extern std::unique_ptr<Bitmap> GrabBuffer;

} // namespace ekx
