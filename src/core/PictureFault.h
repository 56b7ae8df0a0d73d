// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why the bytes of a picture file give no picture, said in French without
// the file's name: the caller knows how it names the file.
#include <stdexcept>
#include <string>

namespace ekx {

struct PictureFault : std::runtime_error {
    enum Kind {
        Unreadable, // not a picture of its format: what() is the cause
        Truncated,  // the pixel data ends early or is damaged
        Refused,    // a whole sentence: what() is said as it is
    };
    PictureFault(Kind k, const std::string& text) : std::runtime_error(text), kind(k) {}
    Kind kind;
};

} // namespace ekx
