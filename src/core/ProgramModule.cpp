// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ProgramModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace ekx {

void* ProgramModuleEntry(const char* fileName, const char* entryName, std::string& reason)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    reason.clear();
    // Without the program's own folder (no /proc in a container or a mount
    // namespace) a relative name would be looked for in the current folder
    // or along LD_LIBRARY_PATH, where anyone may have put a file of that
    // name: nothing is loaded then.
    if (ec || !dir.is_absolute()) {
        reason = "dossier du programme inconnu (/proc/self/exe illisible), aucun module n'est chargé d'ailleurs";
        return nullptr;
    }
    for (const fs::path& candidate : {dir / fileName, dir / ".." / EKRANIX_MODULE_DIR / fileName}) {
        if (!fs::is_regular_file(candidate, ec))
            continue;
        void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            reason = ::dlerror();
            continue;
        }
        if (void* entry = ::dlsym(module, entryName))
            return entry;
        reason = candidate.string() + " : point d'entrée absent";
    }
    if (reason.empty())
        reason = "fichier introuvable près de " + dir.string();
    return nullptr;
}

} // namespace ekx
