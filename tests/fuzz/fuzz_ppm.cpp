// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the PPM reader (grim's pictures on a pipe) must refuse
// bad input with an Error, never crash nor believe a header past the limits.
#include "core/Errors.h"
#include "core/Ppm.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const ekx::Bitmap b = ekx::DecodePpm(data, size);
        (void)b;
    } catch (const ekx::Error&) {
    }
    return 0;
}
