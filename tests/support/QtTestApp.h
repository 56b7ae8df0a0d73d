// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One application object for every widget test of a program.
#include "app/EkranixApplication.h"

namespace ekx::testing {

inline EkranixApplication& TestApp()
{
    static int argc = 1;
    static char name[] = "ekranix-tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new EkranixApplication(argc, argv);
    return *app;
}

} // namespace ekx::testing
