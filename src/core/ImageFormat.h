// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace ekx {

// The picture file formats we write: PNG (24-bit, or 8-bit through the
// halftone palette), JPEG, BMP. The window's saves and the command line
// name them alike.
enum class ImageFormat { Png, Png8, Jpeg, Bmp };

} // namespace ekx
