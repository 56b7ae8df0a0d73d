// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clipboard of a Wayland session once we have quit: wl-copy
// (wl-clipboard) takes the bytes on its standard input and serves them
// from a process of its own until another program copies something.
#include <cstdint>
#include <string>
#include <vector>

namespace ekx {

// Hands bytes of the given type to wl-copy and waits until it has them.
// Throws Error (French, naming the cause) when wl-copy cannot be run or
// fails.
void CopyWithWlCopy(const std::vector<std::uint8_t>& bytes, const std::string& mimeType);

} // namespace ekx
