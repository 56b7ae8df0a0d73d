// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the clipboard helper's answers to any sequence of
// requests and property deletions from other programs. Every request gets
// exactly one notification, last; every piece of data lies within what we
// serve; a transfer delivers the data in order and ends with an empty
// piece; transfers that are never taken do not pile up.
#include "core/output/ClipboardRequests.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace {

struct Input {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t byte()
    {
        if (n == 0)
            return 0;
        --n;
        return *p++;
    }
};

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

bool Within(const void* data, std::size_t bytes, const std::vector<std::uint8_t>& v)
{
    const auto* d = static_cast<const std::uint8_t*>(data);
    return d >= v.data() && d + bytes <= v.data() + v.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in{data, size};
    const ekx::ClipboardAtoms atoms{10, 11, 12, 13};
    constexpr std::uint32_t kPng = 14, kBmp = 15;
    const std::uint32_t window = 100;
    const std::vector<std::uint8_t> png(std::size_t(in.byte()) * 7, 0x50);
    const std::vector<std::uint8_t> bmp(std::size_t(in.byte()) * 13 + 1, 0x42);
    const std::size_t chunk = in.byte() % 64;
    ekx::ClipboardRequests requests(atoms, window, 1234, {{kPng, &png}, {kBmp, &bmp}}, chunk);

    // What each requestor's property has received of a transfer so far.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<const std::vector<std::uint8_t>*, std::size_t>> got;
    // A small set of values, so that requests meet each other.
    auto pick = [&](std::uint8_t b) -> std::uint32_t { return b % 18; };
    while (in.n > 0) {
        const std::uint8_t op = in.byte();
        if (op & 1) {
            ekx::SelectionRequest r{};
            r.time = in.byte();
            r.owner = (op & 2) ? window : pick(in.byte());
            r.requestor = 200 + in.byte() % 8;
            r.selection = (op & 4) ? atoms.clipboard : pick(in.byte());
            r.target = pick(in.byte());
            r.property = pick(in.byte());
            const auto actions = requests.request(r);
            Check(!actions.empty() && actions.back().kind == ekx::ClipboardAction::Notify);
            const std::uint32_t property = r.property ? r.property : r.target;
            for (std::size_t i = 0; i + 1 < actions.size(); ++i) {
                const ekx::ClipboardAction& a = actions[i];
                Check(a.kind != ekx::ClipboardAction::Notify && a.window == r.requestor);
                if (a.kind != ekx::ClipboardAction::ChangeProperty)
                    continue;
                Check(a.property == property && (a.format == 8 || a.format == 32));
                if (a.type == kPng || a.type == kBmp) {
                    const auto& v = a.type == kPng ? png : bmp;
                    Check(a.units == v.size() && a.units <= std::max<std::size_t>(chunk, 1) && Within(a.data, a.units, v));
                }
                if (a.type == atoms.incr) {
                    const auto& v = r.target == kPng ? png : bmp;
                    Check(a.units == 1 && *static_cast<const std::uint32_t*>(a.data) == v.size());
                    got[{r.requestor, property}] = {&v, 0};
                }
            }
            Check(requests.transfersInProgress() <= ekx::ClipboardRequests::kMaxTransfers);
        } else {
            const std::uint32_t requestor = 200 + in.byte() % 8;
            const std::uint32_t property = pick(in.byte());
            const auto actions = requests.propertyDeleted(requestor, property);
            const auto it = got.find({requestor, property});
            if (actions.empty())
                continue;
            // Pieces only for a transfer that was announced, in order.
            Check(it != got.end());
            const ekx::ClipboardAction& piece = actions.front();
            Check(piece.kind == ekx::ClipboardAction::ChangeProperty && piece.window == requestor && piece.format == 8);
            const auto& [v, offset] = it->second;
            Check(static_cast<const std::uint8_t*>(piece.data) == v->data() + offset && Within(piece.data, piece.units, *v));
            it->second.second += piece.units;
            if (piece.units == 0) {
                Check(offset == v->size() && actions.size() == 2
                      && actions[1].kind == ekx::ClipboardAction::UnwatchRequestor);
                got.erase(it);
            }
        }
    }
    return 0;
}
