// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Document.h"

namespace ekx {

namespace {

void DrawSnapshot(const Bitmap& snapshot, Bitmap& picture)
{
    if (picture.empty())
        picture = snapshot;
    else
        StretchCopy(snapshot, picture);
}

} // namespace

void Document::setPicture(const Bitmap& bitmap)
{
    picture_ = bitmap;
    emit changed();
}

bool Document::recordEdit()
{
    if (!editPending_)
        return false;
    push();
    editPending_ = false;
    return true;
}

void Document::startOver()
{
    editPending_ = canvasClean_ = resized_ = false;
}

void Document::undo()
{
    const Bitmap& previous = *history_.undo();
    if (!canvasClean_) {
        // A fresh surface copies plainly, whatever mode the highlighter left.
        // The snapshot then covers the whole picture, so a 24-bit picture
        // keeps its pixels' memory: a new blank one would cost a 4K
        // allocation for pixels that are all replaced.
        if (picture_.format() != PixelFormat::pf24bit)
            picture_ = Bitmap(picture_.width(), picture_.height());
        canvasClean_ = true;
    }
    DrawSnapshot(previous, picture_);
    emit changed();
}

void Document::redo()
{
    // Drawn over the picture: its surface keeps its pen, brush and position.
    DrawSnapshot(*history_.redo(), picture_);
    emit changed();
}

} // namespace ekx
