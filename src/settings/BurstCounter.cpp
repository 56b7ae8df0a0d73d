// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/BurstCounter.h"

namespace ekx {

std::int32_t BurstCounter = 0;

} // namespace ekx
