// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture being worked on and its snapshot history, apart from the
// window that shows it: every command changes the picture through here, and
// the picture view and the window's fitting follow changed().
#include "core/Bitmap.h"
#include "core/SnapshotHistory.h"

#include <QObject>

namespace ekx {

class Document : public QObject {
    Q_OBJECT
public:
    Bitmap& picture() { return picture_; }
    const Bitmap& picture() const { return picture_; }
    const SnapshotHistory& history() const { return history_; }

    // A change drawn on the picture that the history has not recorded yet.
    bool editPending() const { return editPending_; }
    void markEdited() { editPending_ = true; }
    // The pending change recorded as the newest snapshot; false when there
    // was none.
    bool recordEdit();
    // A gesture cut short leaves the pending change as its press found it.
    void restorePending(bool pending) { editPending_ = pending; }
    // What is shown was just recorded by other means (a reload).
    void forgetEdit() { editPending_ = false; }

    // The picture has been redrawn from a snapshot since the last drawing
    // (the annotation surface is fresh).
    bool canvasClean() const { return canvasClean_; }
    void markDrawn() { canvasClean_ = false; }

    // "Redimensionner" resampled the picture since the last capture or
    // reload, which start from the picture as taken.
    bool resized() const { return resized_; }
    void markResized() { resized_ = true; }
    void forgetResize() { resized_ = false; }

    // The state of a new window: nothing pending, drawn or resized.
    void startOver();

    // The picture replaced by bitmap.
    void setPicture(const Bitmap& bitmap);
    // The picture changed in place.
    void touch() { emit changed(); }
    // A plain copy of the picture as the newest snapshot.
    void push() { history_.push(picture_); }
    void clear() { history_.clear(); }
    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    // The snapshot before (after) drawn over the whole picture, stretched
    // when sizes differ; the picture keeps its size.
    void undo();
    void redo();

signals:
    void changed();

private:
    Bitmap picture_;
    SnapshotHistory history_;
    bool editPending_ = false;
    bool canvasClean_ = false;
    bool resized_ = false;
};

} // namespace ekx
