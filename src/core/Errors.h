// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A failed command: the text is what the user is shown (UTF-8, French).
// Thrown where the desktop or the file system fails; caught once, where
// events are dispatched, and shown in a message box.
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace ekx {

class Error : public std::runtime_error {
public:
    // A failure of the desktop or the file system; the user giving up (a
    // dialog cancelled, a permission refused); a command written wrong.
    enum Kind { Failure, Cancel, Usage };

    explicit Error(const std::string& text, Kind kind = Failure) : std::runtime_error(text), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// The command line's exit status for each kind: 1 for a command written
// wrong or given up, 2 for a failure (0 is success).
constexpr int ExitStatus(Error::Kind kind) { return kind == Error::Failure ? 2 : 1; }

// "mémoire insuffisante pour <doing>.": memory that ran out, in one wording.
std::string OutOfMemoryText(std::string_view doing);

// "<what> « path » : <system reason>" for a failed file operation (errno).
[[noreturn]] void ThrowFileError(const std::string& what, const std::string& path, int err);

// Runs work, then cleanup whether work threw or not; work's exception goes
// on once cleanup is done. An exception from cleanup itself goes on instead:
// the later failure is the one the user must hear of (a file left
// unwritten). Unlike a destructor, cleanup may throw. A cleanup that takes a
// bool is told whether work failed.
template <class Work, class Cleanup>
void ThenAlways(Work&& work, Cleanup&& cleanup)
{
    std::exception_ptr failure;
    try {
        std::forward<Work>(work)();
    } catch (...) {
        failure = std::current_exception();
    }
    if constexpr (std::is_invocable_v<Cleanup, bool>)
        std::forward<Cleanup>(cleanup)(failure != nullptr);
    else
        std::forward<Cleanup>(cleanup)();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace ekx
