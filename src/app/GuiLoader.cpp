// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/GuiLoader.h"

#include "core/Errors.h"
#include "core/ProgramModule.h"

namespace ekx {

namespace {

GuiEntry* LoadEntry()
{
    // Stays null after a failed load, so the next call tries again.
    static GuiEntry* entry = nullptr;
    if (entry)
        return entry;
    std::string reason;
    entry = reinterpret_cast<GuiEntry*>(ProgramModuleEntry(kGuiModuleName, kGuiEntryName, reason));
    if (!entry)
        throw Error("impossible de charger les fenêtres d'Ekranix (" + std::string(kGuiModuleName) + ") : " + reason
                    + ".");
    return entry;
}

} // namespace

// Ends the module only if it was used: nothing is loaded just to be ended.
LoadedGui::~LoadedGui()
{
    if (module_)
        module_->end();
}

GuiModule* LoadedGui::operator->()
{
    // A throw from LoadEntry leaves module_ null, so a later use retries.
    if (!module_)
        module_ = LoadEntry()(argc_, argv_);
    return module_;
}

} // namespace ekx
