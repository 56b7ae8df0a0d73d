// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Undo/redo history of the picture, never truncated. A push after some
// undos appends behind the newest entry, so later undos walk back through
// the entries that had been undone too.
//
// Kept light: the newest entry whole, each older one as the bytes where it
// differs from the next (exclusive or, in runs), so a stroke costs about
// what it changed. An entry of another size or colour table than the next,
// or differing from it almost everywhere, stays whole, and so does one now
// and then, so that rebuilding any entry reads at most about one picture's
// worth of differences.
#include "core/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ekx {

class SnapshotHistory {
public:
    void push(const Bitmap& picture);
    void clear();
    int count() const { return static_cast<int>(entries_.size()); }
    std::int32_t index() const { return index_; }
    // A copy of entry i, rebuilt.
    Bitmap at(int i) const;

    // The snapshot undo would show, or nullptr when undo does nothing; moves
    // the index. Same for redo. The snapshot stays valid until the next call
    // that changes the history.
    const Bitmap* undo();
    const Bitmap* redo();
    bool canUndo() const { return index_ >= 1; }
    bool canRedo() const { return index_ < count() - 1; }

    // Bytes held for the entries: whole pictures, differences and the
    // working copy.
    std::size_t heldBytes() const;

    // Exclusive or of two pictures of the same layout, as runs of bytes; the
    // same runs turn either picture into the other. False (d empty) when it
    // would take more than limit bytes.
    struct Difference {
        struct Run {
            std::size_t offset, length;
        };
        std::vector<Run> runs;
        std::vector<std::uint8_t> bytes;
        std::size_t size() const { return bytes.size() + runs.size() * sizeof(Run); }
        void applyTo(Bitmap& picture) const;
    };
    static bool Diff(const Bitmap& a, const Bitmap& b, std::size_t limit, Difference& d);

private:
    struct Entry {
        std::unique_ptr<Bitmap> whole;   // the newest, and the entries kept whole
        bool hasNext = false;            // toNext is set
        Difference toNext;               // this entry XOR the next one
    };
    // Entry i, from a whole entry and the differences; the working copy
    // follows the index so a step costs one difference.
    const Bitmap& materialize(int i);
    void rebuild(int i, Bitmap& out, int fromWhole) const;
    int nearestWholeAbove(int i) const;
    int nearestWholeBelow(int i) const; // -1 when the differences do not link it to i

    std::vector<Entry> entries_;
    std::int32_t index_ = 0;
    Bitmap work_;
    int workIndex_ = -1;
};

} // namespace ekx
