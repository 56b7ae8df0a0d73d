// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/output/ClipboardRequests.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

namespace ekx {

// Turns clipboard requests into ordered actions for the caller to carry out. Data of up to chunk_
// bytes is answered by request with one property change; larger data becomes a Transfer, which
// propertyDeleted advances by one piece per deletion until an empty piece ends it. Actions point
// into this object's members and the offers' data instead of holding copies. A chunk of 0 is
// raised to 1, since empty pieces would end a transfer before any byte was sent.
ClipboardRequests::ClipboardRequests(const ClipboardAtoms& atoms, std::uint32_t window, std::uint32_t time,
                                     std::vector<ClipboardOffer> offers, std::size_t chunk)
    : atoms_(atoms), window_(window), time_(time), targetList_{atoms.targets, atoms.timestamp},
      offers_(std::move(offers)), chunk_(std::max<std::size_t>(chunk, 1))
{
    for (const ClipboardOffer& offer : offers_)
        targetList_.push_back(offer.type);
}

std::vector<ClipboardAction> ClipboardRequests::request(const SelectionRequest& r)
{
    std::vector<ClipboardAction> out;
    // Very old clients name no property: the target serves as one.
    const std::uint32_t property = r.property != kAtomNone ? r.property : r.target;
    auto notify = [&](std::uint32_t p) {
        ClipboardAction a{ClipboardAction::Notify};
        a.request = r;
        a.property = p;
        out.push_back(a);
        return out;
    };
    auto change = [&](std::uint32_t type, std::uint8_t format, const void* data, std::uint32_t units) {
        ClipboardAction a{ClipboardAction::ChangeProperty};
        a.window = r.requestor;
        a.property = property;
        a.type = type;
        a.format = format;
        a.data = data;
        a.units = units;
        out.push_back(a);
    };
    // A refusal changes no property and leaves transfers_ as it was. The property is still None
    // here only if the target is None too.
    if (r.selection != atoms_.clipboard || r.owner != window_ || property == kAtomNone)
        return notify(kAtomNone);

    const auto offer = std::find_if(offers_.begin(), offers_.end(),
                                    [&](const ClipboardOffer& o) { return o.type == r.target; });
    if (r.target == atoms_.targets) {
        change(kAtomAtom, 32, targetList_.data(), std::uint32_t(targetList_.size()));
    } else if (r.target == atoms_.timestamp) {
        change(kAtomInteger, 32, &time_, 1);
    } else if (offer != offers_.end()) {
        const std::vector<std::uint8_t>& data = *offer->data;
        // A new request for the same property replaces a transfer in progress.
        std::erase_if(transfers_,
                      [&](const Transfer& t) { return t.requestor == r.requestor && t.property == property; });
        // Data of exactly chunk_ bytes still goes in one change.
        if (data.size() <= chunk_) {
            change(r.target, 8, data.data(), std::uint32_t(data.size()));
        } else {
            // Too big for one request: announce the size, then a piece each
            // time the requestor has deleted the previous one.
            out.push_back({ClipboardAction::WatchRequestor, r.requestor});
            // New transfers are appended, so the front one is the oldest.
            if (transfers_.size() >= kMaxTransfers)
                transfers_.erase(transfers_.begin());
            // Stored before the change below, whose data pointer refers to the size inside this
            // element. The cap at UINT32_MAX affects only the announced size; the pieces follow
            // the real one. Offset 0 means that nothing has been sent yet.
            transfers_.push_back({r.requestor, property, r.target,
                                  std::uint32_t(std::min<std::size_t>(data.size(), UINT32_MAX)), &data, 0});
            change(atoms_.incr, 32, &transfers_.back().size, 1);
        }
    } else {
        return notify(kAtomNone);
    }
    // Notify comes last so that the property is already set when the requestor hears of it.
    return notify(property);
}

std::vector<ClipboardAction> ClipboardRequests::propertyDeleted(std::uint32_t window, std::uint32_t property)
{
    std::vector<ClipboardAction> out;
    for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
        if (it->requestor != window || it->property != property)
            continue;
        // With 250 bytes and a chunk of 100, successive deletions send 100, 100, 50 and then 0
        // bytes. The 0 is what marks the end, so the entry must stay after the last real piece.
        const std::size_t n = std::min(chunk_, it->data->size() - it->offset);
        ClipboardAction a{ClipboardAction::ChangeProperty};
        a.window = window;
        a.property = property;
        a.type = it->type;
        a.format = 8;
        a.data = it->data->data() + it->offset;
        a.units = std::uint32_t(n);
        out.push_back(a);
        // The last, empty piece ends the transfer.
        if (n == 0) {
            out.push_back({ClipboardAction::UnwatchRequestor, window});
            transfers_.erase(it);
        } else {
            it->offset += n;
        }
        // request keeps at most one transfer per requestor and property, so no other can match.
        // Leaving here also avoids using the iterator after the erase.
        break;
    }
    return out;
}

std::optional<ServeClipboardArgs> ParseServeClipboardArgs(int argc, const char* const* argv)
{
    // The file is argv[2] and the optional descriptor argv[3]; argv[1] is not examined here.
    if (argc < 3 || argc > 4 || !argv[2] || argv[2][0] != '/')
        return std::nullopt;
    ServeClipboardArgs args;
    args.file = argv[2];
    if (argc == 4) {
        const char* text = argv[3];
        const char* end = text + std::strlen(text);
        int fd = -1;
        const auto [ptr, ec] = std::from_chars(text, end, fd);
        // from_chars stops at the first character it cannot use, so "5x" is caught by ptr != end.
        // A number too large for int sets ec, and a negative one fails the lower bound.
        if (text == end || ec != std::errc() || ptr != end || fd < 3 || fd > 1023)
            return std::nullopt;
        args.readyFd = fd;
    }
    return args;
}

} // namespace ekx
