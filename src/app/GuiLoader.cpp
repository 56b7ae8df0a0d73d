// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/GuiLoader.h"

#include "core/Errors.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace ekx {

namespace {

// Beside the executable in the build tree, in the installation's module
// folder.
GuiEntry* LoadEntry()
{
    static GuiEntry* entry = nullptr;
    if (entry)
        return entry;
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(ExecutablePath()).parent_path();
    std::string reason;
    for (const fs::path& candidate : {dir / kGuiModuleName, dir / ".." / EKRANIX_MODULE_DIR / kGuiModuleName}) {
        std::error_code ec;
        if (!fs::is_regular_file(candidate, ec))
            continue;
        void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            reason = ::dlerror();
            continue;
        }
        entry = reinterpret_cast<GuiEntry*>(::dlsym(module, kGuiEntryName));
        if (entry)
            return entry;
        reason = candidate.string() + " : point d'entrée absent";
    }
    throw Error("impossible de charger les fenêtres d'Ekranix (" + std::string(kGuiModuleName) + ")"
                + (reason.empty() ? " : fichier introuvable près de " + dir.string() : " : " + reason) + ".");
}

} // namespace

std::string ExecutablePath()
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

LoadedGui::~LoadedGui()
{
    if (module_)
        module_->end();
}

GuiModule* LoadedGui::operator->()
{
    if (!module_)
        module_ = LoadEntry()(argc_, argv_);
    return module_;
}

} // namespace ekx
