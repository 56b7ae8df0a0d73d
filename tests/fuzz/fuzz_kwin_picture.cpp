// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: KWin's raw picture and the reply's numbers that
// describe it (both from another program) must be refused with an Error
// when they disagree or pass the limits, never crash nor read past the body.
#include "core/Errors.h"
#include "core/platform/kwin/KWinPicture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The reply's four numbers first, as KWin sends them (unsigned 32-bit),
    // the body after them.
    if (size < 16)
        return 0;
    std::uint32_t n[4];
    std::memcpy(n, data, sizeof n);
    const ekx::KWinPictureInfo info{n[0], n[1], n[2], n[3]};
    try {
        const ekx::Bitmap b = ekx::DecodeKWinPicture(data + 16, size - 16, info);
        (void)b;
    } catch (const ekx::Error&) {
    }
    return 0;
}
