// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SaveFormat.h"

namespace ekx {

// Later tests overwrite earlier ones: with jpg and png_8 both set the result is Png8. With no flag
// set it is nullopt.
std::optional<SaveFormat> ChosenSaveFormat(const StoredOptions& o)
{
    std::optional<SaveFormat> chosen;
    if (o.png_256)
        chosen = SaveFormat::Png;
    if (o.jpg)
        chosen = SaveFormat::Jpeg;
    if (o.bmp)
        chosen = SaveFormat::Bmp;
    if (o.png_8)
        chosen = SaveFormat::Png8;
    return chosen;
}

} // namespace ekx
