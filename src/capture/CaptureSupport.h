// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pieces shared by the capture commands.
#include "app/TForm1.h"

namespace ekx {

// Said once the main window is back when the on-the-fly width is unusable.
inline constexpr const char* kZeroWidthMessage = "Vous avez sélectionner une largeur de 0 pixel !";
inline constexpr const char* kWaylandCursorMessage =
    "Sous Wayland, c'est le portail du bureau qui décide si le pointeur figure dans la capture.";

// Shows the main window again however the command ends.
struct ShowAgain {
    TForm1* form;
    ~ShowAgain() { form->show(); }
};

} // namespace ekx
