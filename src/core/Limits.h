// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The largest picture the program works on. Checked before any picture's
// memory is taken (captures, the on-the-fly width, the resize command, BMP
// files read back), so an absurd size is refused at once instead of
// exhausting the memory or filling the working folder.
#include <cstdint>
#include <string>

namespace ekx {

// 2^27 pixels: 16384 × 8192, four 8K screens side by side. A 24-bit
// picture of that size takes 384 MiB.
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t(1) << 27;
// The bytes of one picture's rows in memory, and the most a picture file
// we read back may hold (a 32-bit BMP of the largest picture).
inline constexpr std::int64_t kMaxPictureBytes = std::int64_t(1) << 29;

// True when a width × height picture at that depth is within both limits.
bool PictureSizeAllowed(std::int64_t width, std::int64_t height, int bitsPerPixel = 24);
// Throws Error ("Image trop grande : ...", naming the file when one is
// given) when it is not.
void CheckPictureSize(std::int64_t width, std::int64_t height, int bitsPerPixel = 24, const std::string& file = {});

} // namespace ekx
