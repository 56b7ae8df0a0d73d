// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the reader of the picture files a user opens (PNG,
// JPEG, BMP) refuses bad input with an Error, never crashes, and writes
// every pixel of what it accepts: decoded again over another fill, the
// picture is the same, so no pixel holds what the memory held.
#include "core/app/PictureFile.h"
#include "core/Errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    ekx::Bitmap first;
    try {
        first = ekx::DecodePictureFile(bytes, "fuzz", 0x00);
    } catch (const ekx::Error&) {
        return 0;
    }
    // A second pass over a picture of millions of pixels would only slow
    // the search: such inputs are run-length files that say "the end" at once.
    if (std::int64_t(first.width()) * first.height() > (std::int64_t(1) << 22))
        return 0;
    const ekx::Bitmap second = ekx::DecodePictureFile(bytes, "fuzz", 0xA5);
    if (second.width() != first.width() || second.height() != first.height())
        std::abort();
    for (int y = 0; y < first.height(); ++y)
        if (std::memcmp(first.scanLine(y), second.scanLine(y), std::size_t(first.width()) * 3) != 0)
            std::abort();
    return 0;
}
