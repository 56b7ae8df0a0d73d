// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SnapshotHistory.h"

#include <cstring>

namespace ekx {

namespace {

// Equal bytes this long end a run: shorter gaps cost less inside the run
// than a new run's bookkeeping.
constexpr std::size_t kGap = 32;

std::uint64_t Load(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool SameLayout(const Bitmap& a, const Bitmap& b)
{
    return a.width() == b.width() && a.height() == b.height() && a.format() == b.format()
        && a.stride() == b.stride() && a.palette() == b.palette() && a.byteCount() == b.byteCount();
}

} // namespace

bool SnapshotHistory::Diff(const Bitmap& a, const Bitmap& b, std::size_t limit, Difference& d)
{
    d = Difference();
    const std::uint8_t* pa = a.bits();
    const std::uint8_t* pb = b.bits();
    const std::size_t n = a.byteCount();
    std::size_t i = 0, total = 0;
    // The runs first, so the bytes are gathered in one buffer of the right size.
    for (;;) {
        while (i + 8 <= n && Load(pa + i) == Load(pb + i))
            i += 8;
        while (i < n && pa[i] == pb[i])
            ++i;
        if (i >= n)
            break;
        const std::size_t start = i;
        std::size_t end = i + 1; // one past the last differing byte
        i = end;
        while (i < n && i - end < kGap) {
            if (i + 8 <= n) {
                const std::uint64_t x = Load(pa + i) ^ Load(pb + i);
                if (x != 0) {
                    // Little-endian: the highest set byte is the last one in memory.
                    end = i + std::size_t(63 - __builtin_clzll(x)) / 8 + 1;
                }
                i += 8;
            } else {
                if (pa[i] != pb[i])
                    end = i + 1;
                ++i;
            }
        }
        d.runs.push_back({start, end - start});
        total += end - start;
        if (total + d.runs.size() * sizeof(Difference::Run) > limit) {
            d = Difference();
            return false;
        }
        i = end;
    }
    d.runs.shrink_to_fit();
    d.bytes.resize(total);
    std::uint8_t* out = d.bytes.data();
    for (const Difference::Run& r : d.runs) {
        const std::uint8_t* x = pa + r.offset;
        const std::uint8_t* y = pb + r.offset;
        for (std::size_t k = 0; k < r.length; ++k)
            out[k] = std::uint8_t(x[k] ^ y[k]);
        out += r.length;
    }
    return true;
}

void SnapshotHistory::Difference::applyTo(Bitmap& picture) const
{
    std::uint8_t* p = picture.bits();
    const std::uint8_t* x = bytes.data();
    for (const Run& r : runs) {
        std::uint8_t* q = p + r.offset;
        for (std::size_t k = 0; k < r.length; ++k)
            q[k] ^= x[k];
        x += r.length;
    }
}

void SnapshotHistory::push(const Bitmap& picture)
{
    if (!entries_.empty()) {
        const int last = count() - 1;
        Entry& newest = entries_.back();
        // A difference past half a picture saves little: such an entry
        // stays whole, as one of another size does.
        if (SameLayout(*newest.whole, picture) && Diff(*newest.whole, picture, picture.byteCount() / 2, newest.toNext)) {
            newest.hasNext = true;
            // Rebuilding the entry above the whole one below reads every
            // difference up to the newest: past a picture's worth, this one
            // stays whole.
            std::size_t chain = 0;
            for (int j = last; j >= 0 && (j == last || !entries_[std::size_t(j)].whole); --j)
                chain += entries_[std::size_t(j)].toNext.size();
            if (chain <= picture.byteCount()) {
                // Its pixels become the working copy: the first undo, the
                // one people press at once, then costs no rebuild.
                work_ = std::move(*newest.whole);
                workIndex_ = last;
                newest.whole.reset();
                entries_.push_back(Entry{});
                entries_.back().whole = std::make_unique<Bitmap>(picture);
                index_ = count() - 1;
                return;
            }
        }
    }
    Entry e;
    e.whole = std::make_unique<Bitmap>(picture);
    entries_.push_back(std::move(e));
    index_ = count() - 1;
    // The newest entry is whole: no working copy needed.
    work_ = Bitmap();
    workIndex_ = -1;
}

void SnapshotHistory::clear()
{
    entries_.clear();
    index_ = 0;
    work_ = Bitmap();
    workIndex_ = -1;
}

int SnapshotHistory::nearestWholeAbove(int i) const
{
    int k = i;
    while (!entries_[std::size_t(k)].whole)
        ++k; // the newest is always whole
    return k;
}

int SnapshotHistory::nearestWholeBelow(int i) const
{
    for (int k = i - 1; k >= 0; --k) {
        const Entry& e = entries_[std::size_t(k)];
        if (!e.hasNext)
            return -1;
        if (e.whole)
            return k;
    }
    return -1;
}

void SnapshotHistory::rebuild(int i, Bitmap& out, int from) const
{
    out = *entries_[std::size_t(from)].whole;
    if (from > i)
        for (int j = from - 1; j >= i; --j)
            entries_[std::size_t(j)].toNext.applyTo(out);
    else
        for (int j = from; j < i; ++j)
            entries_[std::size_t(j)].toNext.applyTo(out);
}

Bitmap SnapshotHistory::at(int i) const
{
    const Entry& e = entries_.at(std::size_t(i));
    if (e.whole)
        return *e.whole;
    if (workIndex_ == i)
        return work_;
    Bitmap out;
    rebuild(i, out, nearestWholeAbove(i));
    return out;
}

const Bitmap& SnapshotHistory::materialize(int i)
{
    const Entry& e = entries_[std::size_t(i)];
    if (e.whole)
        return *e.whole;
    if (workIndex_ == i)
        return work_;
    // One step from the working copy: a single difference.
    if (workIndex_ >= 0 && workIndex_ == i + 1) {
        e.toNext.applyTo(work_);
        workIndex_ = i;
        return work_;
    }
    if (workIndex_ >= 0 && workIndex_ == i - 1 && entries_[std::size_t(i - 1)].hasNext) {
        entries_[std::size_t(i - 1)].toNext.applyTo(work_);
        workIndex_ = i;
        return work_;
    }
    // Else from the whole entry with the fewer bytes of differences between.
    const int above = nearestWholeAbove(i);
    int from = above;
    const int below = nearestWholeBelow(i);
    if (below >= 0) {
        std::size_t up = 0, down = 0;
        for (int j = i; j < above; ++j)
            up += entries_[std::size_t(j)].toNext.size();
        for (int j = below; j < i; ++j)
            down += entries_[std::size_t(j)].toNext.size();
        if (down < up)
            from = below;
    }
    rebuild(i, work_, from);
    workIndex_ = i;
    return work_;
}

const Bitmap* SnapshotHistory::undo()
{
    if (index_ < 1)
        return nullptr;
    return &materialize(--index_);
}

const Bitmap* SnapshotHistory::redo()
{
    if (index_ >= count() - 1)
        return nullptr;
    return &materialize(++index_);
}

std::size_t SnapshotHistory::heldBytes() const
{
    std::size_t n = work_.byteCount();
    for (const Entry& e : entries_) {
        if (e.whole)
            n += e.whole->byteCount();
        n += e.toNext.bytes.capacity() + e.toNext.runs.capacity() * sizeof(Difference::Run);
    }
    return n;
}

} // namespace ekx
