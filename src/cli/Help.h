// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "ekranix --help" and "ekranix --version".

namespace ekx {

// Each prints its text on standard output and gives the exit status.
int PrintHelp();
int PrintVersion();

} // namespace ekx
