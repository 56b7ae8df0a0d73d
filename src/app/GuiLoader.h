// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The executable's side of the windows' module.
#include "app/GuiModule.h"

#include <string>

namespace ekx {


// The windows' module, loaded on first use from where our own executable
// lies, never from a search path; throws Error when it cannot be. Whoever
// loaded it releases its application object on the way out.
class LoadedGui {
public:
    LoadedGui(int argc, char** argv) : argc_(argc), argv_(argv) {}
    ~LoadedGui();
    LoadedGui(const LoadedGui&) = delete;
    LoadedGui& operator=(const LoadedGui&) = delete;

    GuiModule* operator->();

private:
    int argc_;
    char** argv_;
    GuiModule* module_ = nullptr;
};

} // namespace ekx
