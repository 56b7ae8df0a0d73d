// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the BMP reader must refuse bad input with an Error, never crash.
#include "core/Bmp.h"
#include "core/Errors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const ekx::Bitmap b = ekx::DecodeBmp(data, size, "fuzz.bmp");
        (void)b;
    } catch (const ekx::Error&) {
    }
    return 0;
}
