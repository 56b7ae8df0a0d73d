// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which saving format the stored options choose.
#include "core/ImageFormat.h"
#include "core/settings/SettingsFile.h"

#include <optional>

namespace ekx {

// The format the settings window shows checked once it has read these
// options: it checks png_256, jpg, bmp, png_8 in that order, each check
// clearing the others, so the last one that is true wins. None when all
// four are false: the window then has no format checked.
std::optional<ImageFormat> ChosenSaveFormat(const StoredOptions& options);

} // namespace ekx
