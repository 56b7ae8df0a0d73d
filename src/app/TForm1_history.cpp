// SPDX-License-Identifier: GPL-3.0-or-later
// The picture's snapshot history: push, undo, redo (the document's) and
// reload, which fits the window.
#include "annotate/AnnotationController.h"
#include "app/ImageView.h"
#include "app/TForm1.h"
#include "app/WindowFitting.h"
#include "core/app/WorkingDir.h"
#include "core/Bmp.h"
#include "core/FileIO.h"
#include "resize/TForm2.h"

namespace ekx {

void TForm1::PushSnapshot()
{
    // A plain copy of what the display shows, whatever mode a tool left.
    document_.push();
}

void TForm1::ClearHistory()
{
    document_.clear();
}

void TForm1::Dfaire1Click()
{
    // Returns before the annotation controller hears of a move that will not take place.
    if (!document_.canUndo())
        return;
    // The controller is told first, while the picture is still the one before the undo; true
    // stands for undo, false for redo.
    annotation_->HistoryMoves(true);
    document_.undo();
}

void TForm1::Rfaire1Click()
{
    if (!document_.canRedo())
        return;
    annotation_->HistoryMoves(false);
    document_.redo();
}

// With the reload's fitting, a picture shown 417 wide gets the 428 × 382 window, while one of 600
// × 400 asks for a client area of 609 × 476.
void TForm1::ShowFitted(const Bitmap& bitmap, const PictureFitting& fit)
{
    const QSize shown = ShownSize(bitmap);
    const int w = shown.width(), h = shown.height();
    using namespace fitting;
    if (w < kMinFittedWidth) {
        // Switched off before the picture is set, or the box would take the new picture's size
        // instead of the fixed bounds given below.
        if (fit.placesSmallBox)
            SetScrollBoxAutoSize(false);
        SetClientSize(kSmallWidth, fit.smallHeight);
        if (fit.placesSmallBox)
            SetScrollBoxBounds(kSmallBoxLeft, kSmallBoxTop, kSmallBoxWidth, kSmallBoxHeight);
        SetPicture(bitmap);
    } else if (FitClientSize(w + kMarginWidth, h + fit.marginHeight)) {
        SetPicture(bitmap);
        SetScrollBoxAutoSize(true);
    } else {
        SetPicture(bitmap);
    }
}

void TForm1::reload_Click()
{
    // Exactly one snapshot means no reload; an empty history goes on.
    if (history().count() == 1)
        return;
    ClearHistory();
    document_.forgetResize();
    if (form2_)
        form2_->ProgressBar1()->setValue(0);

    const std::string dir = WorkingDir();
    const std::string source = dir + "ekranixo.bmp";
    if (!FileExists(source)) {
        services_.dialogs.message("IL n'y a pas de capture en mémoire!");
        return;
    }
    const Bitmap loaded = LoadBmpFile(source);
    ShowFitted(loaded, {fitting::kSmallHeight, fitting::kMarginHeight, true});
    // Written from the picture just set, so ekranix.bmp matches the display; ekranixo.bmp is only
    // read here and can serve again.
    WriteBmpFile(picture(), dir + "ekranix.bmp");
    PushSnapshot();
    document_.forgetEdit();
}

} // namespace ekx
