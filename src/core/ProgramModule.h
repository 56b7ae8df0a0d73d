// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own loadable modules (the windows, the text reader): beside
// the executable in the build tree, in the installation's module folder;
// never from a search path.
#include <string>

namespace ekx {

// The entry named entryName of the module fileName, loaded once by the
// caller; nullptr with reason set (French: the file missing near folder,
// the loader's error, or the entry absent) when it cannot be had.
void* ProgramModuleEntry(const char* fileName, const char* entryName, std::string& reason);

} // namespace ekx
