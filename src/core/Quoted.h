// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names and texts in messages, so that a control character in them can
// neither break a line that scripts read nor reach the terminal.
#include <string>
#include <string_view>

namespace ekx {

// A file name as scripts can read it back from one line: unchanged when
// it holds no control character, else in the shell's $'...' form.
std::string QuotedName(std::string_view name);
// A message on one line: control characters written as escapes.
std::string OneLine(std::string_view text);
// A name inside a message: « name », quoted as above.
std::string Quoted(std::string_view name);

} // namespace ekx
