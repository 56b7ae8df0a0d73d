// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SnapshotHistory.h"

namespace ekx {

void SnapshotHistory::push(const Bitmap& picture)
{
    items_.push_back(std::make_unique<Bitmap>(picture));
    index_ = count() - 1;
}

void SnapshotHistory::clear()
{
    items_.clear();
    index_ = 0;
}

const Bitmap* SnapshotHistory::undo()
{
    if (index_ < 1)
        return nullptr;
    return items_[static_cast<std::size_t>(--index_)].get();
}

const Bitmap* SnapshotHistory::redo()
{
    if (index_ >= count() - 1)
        return nullptr;
    return items_[static_cast<std::size_t>(++index_)].get();
}

} // namespace ekx
