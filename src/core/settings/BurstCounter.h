// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The running number of automatic file names, shared by the whole program:
// the settings window resets it, the save command advances it.
#include <cstdint>

namespace ekx {

extern std::int32_t BurstCounter;

} // namespace ekx
