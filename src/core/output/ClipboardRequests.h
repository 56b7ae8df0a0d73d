// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the clipboard helper answers to the programs that ask for the
// picture, without the X connection: requests in, actions out, so the logic
// can be tested and fuzzed without a server. Atoms and windows are the
// server's 32-bit numbers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ekx {

struct ClipboardAtoms {
    std::uint32_t clipboard, targets, timestamp, incr;
};
// One form of the data (image/png, UTF8_STRING...) and its bytes.
struct ClipboardOffer {
    std::uint32_t type;
    const std::vector<std::uint8_t>* data;
};
inline constexpr std::uint32_t kAtomNone = 0;
inline constexpr std::uint32_t kAtomAtom = 4;     // predefined ATOM
inline constexpr std::uint32_t kAtomInteger = 19; // predefined INTEGER

struct SelectionRequest {
    std::uint32_t time, owner, requestor, selection, target, property;
};

// One thing to do on the connection, in the order given.
struct ClipboardAction {
    enum Kind {
        ChangeProperty,   // replace property of window by data (format 8 or 32, units of it)
        WatchRequestor,   // ask for property changes of window (an INCR transfer)
        UnwatchRequestor, // stop asking
        Notify,           // SelectionNotify to request.requestor; property None: refused
    } kind;
    std::uint32_t window = 0, property = 0, type = 0;
    std::uint8_t format = 8;
    const void* data = nullptr;
    std::uint32_t units = 0;
    SelectionRequest request{};
};

class ClipboardRequests {
public:
    // The offers' data must outlive this object; chunk: the largest piece
    // one request can carry.
    ClipboardRequests(const ClipboardAtoms& atoms, std::uint32_t window, std::uint32_t time,
                      std::vector<ClipboardOffer> offers, std::size_t chunk);

    // The data of the actions stays valid until the next call.
    // A SelectionRequest event. Ends with exactly one Notify.
    std::vector<ClipboardAction> request(const SelectionRequest& r);
    // A PropertyNotify that says window's property was deleted: the next
    // piece of a transfer in progress, if any.
    std::vector<ClipboardAction> propertyDeleted(std::uint32_t window, std::uint32_t property);

    std::size_t transfersInProgress() const { return transfers_.size(); }
    // Requestors that vanish never take the rest: the oldest are dropped.
    static constexpr std::size_t kMaxTransfers = 32;

private:
    struct Transfer {
        std::uint32_t requestor, property, type;
        std::uint32_t size; // as announced
        const std::vector<std::uint8_t>* data;
        std::size_t offset;
    };
    ClipboardAtoms atoms_;
    std::uint32_t window_, time_;
    std::vector<std::uint32_t> targetList_;
    std::vector<ClipboardOffer> offers_;
    std::size_t chunk_;
    std::vector<Transfer> transfers_;
};

// The helper's command line: ekranix --serve-clipboard FILE [READY_FD].
struct ServeClipboardArgs {
    std::string file;
    int readyFd = -1;
};
// nullopt unless FILE is an absolute path and READY_FD, when given, a plain
// decimal descriptor number from 3 to 1023 (0 to 2 are the standard ones).
std::optional<ServeClipboardArgs> ParseServeClipboardArgs(int argc, const char* const* argv);

} // namespace ekx
