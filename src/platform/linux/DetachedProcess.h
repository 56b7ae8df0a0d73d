// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A helper process of ours that nobody waits for: the executable run afresh
// with one option, fed from a memory file.
#include "core/UniqueFd.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ekx {

// Our own executable's path, from /proc; empty when /proc cannot tell.
std::string ExecutablePath();

// A memory file holding bytes, read from its start; none when it cannot be made.
UniqueFd MemoryFileWith(const char* name, const std::vector<std::uint8_t>& bytes);

// Runs program with option, input as its standard input (closed here), in
// a session of its own, from "/", its output and errors on /dev/null,
// nothing else of ours open; variable ("NAME=value") replaces that variable
// of our environment. Waits only for the intermediate child.
void StartDetached(const std::string& program, const char* option, UniqueFd input, const std::string& variable);

} // namespace ekx
