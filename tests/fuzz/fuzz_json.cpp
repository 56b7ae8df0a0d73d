// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the JSON another program sends (sway's IPC answers)
// is read within its limits or refused, never crashes; every value read
// can be walked.
#include "core/Json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

std::size_t Walk(const ekx::JsonValue& v)
{
    std::size_t n = 1 + v.toString().size() + (v.toBool() ? 1 : 0) + (v.toDouble() > 0 ? 1 : 0);
    for (const ekx::JsonValue& item : v.items())
        n += Walk(item);
    // The members sway's readers ask for.
    for (const char* key : {"nodes", "rect", "x", "name"})
        if (v[key].type() != ekx::JsonValue::Null)
            n += Walk(v[key]);
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto json = ekx::ParseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (json && Walk(*json) == 0)
        std::abort();
    return 0;
}
