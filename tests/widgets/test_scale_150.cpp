// SPDX-License-Identifier: GPL-3.0-or-later
// The windows at 150 % (a device pixel ratio of 1.5).
static constexpr double kScale = 1.5;
#include "scaled_desktop_cases.h"
