// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Undo/redo history: copies of the picture, never truncated. A push after
// some undos appends behind the newest entry, so later undos walk back
// through the entries that had been undone too.
#include "core/Bitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ekx {

class SnapshotHistory {
public:
    void push(const Bitmap& picture);
    void clear();
    int count() const { return static_cast<int>(items_.size()); }
    std::int32_t index() const { return index_; }
    const Bitmap& at(int i) const { return *items_.at(static_cast<std::size_t>(i)); }

    // The snapshot undo would show, or nullptr when undo does nothing; moves
    // the index. Same for redo.
    const Bitmap* undo();
    const Bitmap* redo();
    bool canUndo() const { return index_ >= 1; }
    bool canRedo() const { return index_ < count() - 1; }

private:
    std::vector<std::unique_ptr<Bitmap>> items_;
    std::int32_t index_ = 0;
};

} // namespace ekx
