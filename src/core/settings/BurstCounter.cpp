// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/BurstCounter.h"

namespace ekx {

std::int32_t BurstCounter = 0;

} // namespace ekx
