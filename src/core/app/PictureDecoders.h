// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The JPEG and PNG readers behind DecodePictureFile (BMP is core/Bmp.h).
// Each checks the announced size with checkSize before taking memory for
// the pixels, writes every pixel byte of the picture it returns (whatever
// `fill` it held first), and throws PictureFault.
#include "core/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace ekx {

using SizeCheck = std::function<void(std::int64_t width, std::int64_t height)>;

// More scans than encoders write (ten for libjpeg's progressive script,
// eighteen for CMYK, a few dozen for the most careful): each empty scan
// still costs a pass over its component, 15 ms for the largest picture, so
// a hostile file is refused within two seconds.
inline constexpr int kMaxJpegScans = 100;

Bitmap ReadJpegPicture(const std::uint8_t* data, std::size_t size, const SizeCheck& checkSize, std::uint8_t fill);
// Transparency is laid on white (a file to annotate), or dropped, each
// pixel's colour kept as it is (a screen's picture, whose edges a
// compositor may leave partly transparent).
enum class PngAlpha { OnWhite, Dropped };
Bitmap ReadPngPicture(const std::uint8_t* data, std::size_t size, const SizeCheck& checkSize, std::uint8_t fill,
                      PngAlpha transparency = PngAlpha::OnWhite);

// The orientation (1 to 8) an Exif block gives its picture, 1 when it says
// none. `exif` is an APP1 segment's data, from "Exif\0\0" on.
int ExifOrientation(const std::uint8_t* exif, std::size_t size);
// The picture turned and flipped as that orientation asks, for showing.
Bitmap Oriented(const Bitmap& stored, int orientation);

} // namespace ekx
