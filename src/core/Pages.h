// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Memory pages of large fresh buffers.
#include <cstddef>

namespace ekx {

// Takes the pages of a large fresh buffer in one go, huge ones where the
// system allows: a fault for each of thousands of small pages costs more
// than filling them. Buffers under 1 MiB are left alone; a kernel older
// than 5.14 ignores the advice and the pages come one fault at a time.
void TakePagesNow(void* data, std::size_t size);

} // namespace ekx
