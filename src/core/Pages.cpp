// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Pages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace ekx {

// Asks the kernel, through madvise, to back a large buffer with memory before its first use; the
// contents are left as they are.
void TakePagesNow(void* data, std::size_t size)
{
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;
#endif
    if (size < (std::size_t(1) << 20))
        return;
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // Rounded inwards, start up and end down: madvise wants a page-aligned start, and pages shared
    // with neighbouring data stay out.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
    if (end <= begin)
        return;
    // Advice only: whatever the answer, the buffer works the same.
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

} // namespace ekx
