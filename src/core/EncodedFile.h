// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file ready to be written: its pieces in order, pointing into buffers it
// owns or into a picture that outlives it, so that writing copies nothing.
#include "core/FileIO.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ekx {

struct EncodedFile {
    std::vector<ByteSpan> parts;
    // What the pieces point into, besides a picture kept by the caller.
    std::vector<std::shared_ptr<const void>> owners;

    std::size_t size() const
    {
        std::size_t n = 0;
        for (const ByteSpan& p : parts)
            n += p.size;
        return n;
    }
    // The whole file in one buffer (for the clipboard, and for tests).
    std::vector<std::uint8_t> bytes() const
    {
        std::vector<std::uint8_t> out;
        out.reserve(size());
        for (const ByteSpan& p : parts)
            out.insert(out.end(), p.data, p.data + p.size);
        return out;
    }
    // One buffer as the whole file.
    static EncodedFile Of(std::vector<std::uint8_t> bytes)
    {
        auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
        EncodedFile f;
        f.parts.push_back({owned->data(), owned->size()});
        f.owners.push_back(std::move(owned));
        return f;
    }
};

} // namespace ekx
