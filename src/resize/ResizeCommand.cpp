// SPDX-License-Identifier: GPL-3.0-or-later
// "Redimensionner": resamples the picture to the width of the settings,
// keeping its aspect ratio. The picture from before is the newest snapshot.
#include "app/BackgroundWork.h"
#include "app/ImageView.h"
#include "app/TForm1.h"
#include "app/WindowFitting.h"
#include "core/app/WorkingDir.h"
#include "core/Bmp.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/MulDiv.h"
#include "resize/TForm2.h"
#include "core/resize/U_Interpolation_BiLineaire.h"
#include "settings/TForm5.h"


namespace ekx {

void TForm1::Redimen1Click()
{
    const std::int32_t width = form5_ ? form5_->largeur_px->Value() : 0;
    if (document_.resized() && width == lastResizeWidth_)
        return;
    if (picture().empty())
        return;
    PushSnapshot();
    document_.markResized();
    lastResizeWidth_ = width;
    SetScrollBoxAutoSize(false);

    const std::string file = WorkingDir() + "ekranix.bmp";
    WriteBmpFile(picture(), file);
    if (form2_)
        form2_->ProgressBar1()->setValue(0);
    if (!FileExists(file)) {
        services_.dialogs.message("Il n'y a pas de capture à redimensionner!");
        return;
    }
    if (width <= 0) {
        services_.dialogs.message("Vous avez sélectionner une largeur de 0 pixel !");
        return;
    }
    Bitmap loaded = LoadBmpFile(file);

    // Whatever happens to the resampling, the window is fitted to what we
    // have and the picture comes back before a failure is reported.
    ThenAlways(
        [&] {
            const std::int32_t height = MulDiv(width, loaded.height(), loaded.width());
            // Resampled off the window's thread, which shows the picture as
            // it was and the progress window meanwhile (at once, as the
            // window shows even for a small picture); only the worker
            // touches loaded until the work is over.
            ProgressRelay progress(form2_);
            ThenAlways(
                [&] {
                    RunInBackground(QStringLiteral("Redimensionnement en cours..."),
                                    [&] { ResizeBilinear(loaded, width, height, &progress); }, true);
                },
                [&] { progress.settle(); });
        },
        [&] {
            picture() = Bitmap();
            // The box is already off auto-size: left where it is.
            ShowFitted(loaded, {fitting::kSmallHeightShort, fitting::kResizeMarginHeight, false});
            WriteBmpFile(picture(), file);
        });
}

} // namespace ekx
