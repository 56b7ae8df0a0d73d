// SPDX-License-Identifier: GPL-3.0-or-later
// "Coller la capture dans le presse papier": the picture as one image on the
// desktop clipboard.
#include "app/TForm1.h"
#include "core/output/pngimage.h"

namespace ekx {

void TForm1::copy_clipboardClick()
{
    if (picture().empty()) {
        services_.dialogs.message("Il n'y a pas de capture à coller dans le presse papier!");
        return;
    }
    // The image is made off the window's thread; the desktop's clipboard
    // is only reached from the window's.
    Bitmap image;
    RunInBackground(QStringLiteral("Copie vers le presse-papiers..."), [&image, copy = picture()] {
        TPNGObject png;
        png.Assign(copy);
        image = png.SaveToClipboardFormat();
    });
    services_.clipboard.setImage(image);
}

} // namespace ekx
