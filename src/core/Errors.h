// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A failed command: the text is what the user is shown (UTF-8, French).
// Thrown where the desktop or the file system fails; caught once, where
// events are dispatched, and shown in a message box.
#include <stdexcept>
#include <string>

namespace ekx {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& text) : std::runtime_error(text) {}
};

// "<what> « path » : <system reason>" for a failed file operation (errno).
[[noreturn]] void ThrowFileError(const std::string& what, const std::string& path, int err);

} // namespace ekx
