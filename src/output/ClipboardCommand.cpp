// SPDX-License-Identifier: GPL-3.0-or-later
// "Coller la capture dans le presse papier": the picture as one image on the
// desktop clipboard.
#include "app/TForm1.h"
#include "output/pngimage.h"

namespace ekx {

void TForm1::copy_clipboardClick()
{
    if (picture_.empty()) {
        services_.dialogs.message("Il n'y a pas de capture à coller dans le presse papier!");
        return;
    }
    TPNGObject png;
    png.Assign(picture_);
    services_.clipboard.setImage(png.SaveToClipboardFormat());
}

} // namespace ekx
