// SPDX-License-Identifier: GPL-3.0-or-later
// The windows at 200 % (a device pixel ratio of 2.0).
static constexpr double kScale = 2.0;
#include "scaled_desktop_cases.h"
