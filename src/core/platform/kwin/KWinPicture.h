// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The raw picture KWin's screenshot interface writes on the pipe we pass:
// its rows as they are in KWin's memory, described only by the reply (width,
// height, stride, Qt image format). Both come from another program: the
// numbers are believed only within the picture limits, and a body that is
// short or long is refused.
#include "core/Bitmap.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ekx {

// The reply's numbers, as given (wide enough that no value wraps).
struct KWinPictureInfo {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t stride = 0;
    std::int64_t format = 0; // QImage::Format's value
};

// Bytes a pixel takes in that format; 0 for a format we do not read.
int KWinPixelBytes(std::int64_t format);
// The body's exact size once the numbers are checked. Throws Error when a
// number is out of bounds or the format unknown.
std::size_t KWinPictureBytes(const KWinPictureInfo& info);
// The picture from the body, as 24-bit BGR over black. opaque: only the
// smallest rectangle that holds every fully opaque pixel (a window less the
// translucent shadow KWin draws around its frame), in formats with alpha.
// Throws Error.
Bitmap DecodeKWinPicture(const std::uint8_t* data, std::size_t size, const KWinPictureInfo& info,
                         bool opaque = false);
// Everything written on fd until its end, at most `limit` bytes; throws
// Error past the limit, on a read error, or when nothing comes for
// `quiet` (a writer that stalls).
std::vector<std::uint8_t> ReadPipeBounded(int fd, std::size_t limit, std::chrono::milliseconds quiet);

} // namespace ekx
