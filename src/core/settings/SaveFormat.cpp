// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/SaveFormat.h"

namespace ekx {

std::optional<ImageFormat> ChosenSaveFormat(const StoredOptions& o)
{
    std::optional<ImageFormat> chosen;
    // Plain ifs, not else-ifs, so a later true overwrites: png_256 left at its default true with
    // jpg also true gives Jpeg.
    if (o.png_256)
        chosen = ImageFormat::Png;
    if (o.jpg)
        chosen = ImageFormat::Jpeg;
    if (o.bmp)
        chosen = ImageFormat::Bmp;
    if (o.png_8)
        chosen = ImageFormat::Png8;
    return chosen;
}

} // namespace ekx
