// SPDX-License-Identifier: GPL-3.0-or-later
// The picture's snapshot history: push, undo, redo and reload.
#include "app/ImageView.h"
#include "app/TForm1.h"
#include "app/WindowFitting.h"
#include "app/WorkingDir.h"
#include "core/Bmp.h"
#include "core/FileIO.h"
#include "resize/TForm2.h"

namespace ekx {

void TForm1::PushSnapshot()
{
    // A plain copy of what the display shows, whatever mode a tool left.
    history_.push(picture_);
}

void TForm1::ClearHistory()
{
    history_.clear();
}

namespace {

// Draws a snapshot over the whole picture, stretched when sizes differ; the
// picture keeps its size.
void DrawSnapshot(const Bitmap& snapshot, Bitmap& picture)
{
    if (picture.empty())
        picture = snapshot;
    else
        StretchCopy(snapshot, picture);
}

} // namespace

void TForm1::Dfaire1Click()
{
    if (history_.index() < 1)
        return;
    EndGesture(true);
    const Bitmap& previous = *history_.undo();
    if (!CanvasClean) {
        // A fresh surface copies plainly, whatever mode the highlighter left.
        // The snapshot then covers the whole picture, so a 24-bit picture
        // keeps its pixels' memory: a new blank one would cost a 4K
        // allocation for pixels that are all replaced.
        if (picture_.format() != PixelFormat::pf24bit)
            picture_ = Bitmap(picture_.width(), picture_.height());
        annotation_.Canvas.Reset();
        CanvasClean = true;
    }
    DrawSnapshot(previous, picture_);
    PictureChanged();
}

void TForm1::Rfaire1Click()
{
    if (!history_.canRedo())
        return;
    EndGesture(true);
    // Drawn over the picture: its surface keeps its pen, brush and position.
    const Bitmap* next = history_.redo();
    DrawSnapshot(*next, picture_);
    PictureChanged();
}

void TForm1::reload_Click()
{
    if (history_.count() == 1)
        return;
    ClearHistory();
    ResizeApplied = false;
    if (form2_)
        form2_->ProgressBar1()->setValue(0);

    const std::string dir = WorkingDir();
    const std::string source = dir + "ekranixo.bmp";
    if (!FileExists(source)) {
        services_.dialogs.message("IL n'y a pas de capture en mémoire!");
        return;
    }
    const Bitmap loaded = LoadBmpFile(source);
    const QSize shown = ShownSize(loaded);
    const int w = shown.width(), h = shown.height();
    using namespace fitting;
    if (w < kMinFittedWidth) {
        SetScrollBoxAutoSize(false);
        SetClientSize(kSmallWidth, kSmallHeight);
        SetScrollBoxBounds(kSmallBoxLeft, kSmallBoxTop, kSmallBoxWidth, kSmallBoxHeight);
        SetPicture(loaded);
    } else if (FitClientSize(w + kMarginWidth, h + kMarginHeight)) {
        SetPicture(loaded);
        SetScrollBoxAutoSize(true);
    } else {
        SetPicture(loaded);
    }
    WriteBmpFile(picture_, dir + "ekranix.bmp");
    PushSnapshot();
    SnapshotPending = false;
}

} // namespace ekx
