// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: a request handed over the session bus by any client must
// be refused or read whole, never crash; what is read encodes back to the
// same bytes.
#include "core/app/NotificationRequest.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto request = ekx::DecodeNotificationRequest(data, size);
    if (request) {
        const auto again = ekx::EncodeNotificationRequest(*request);
        if (again.size() != size || !std::equal(again.begin(), again.end(), data))
            std::abort();
    }
    return 0;
}
