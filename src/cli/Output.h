// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the command line says: one line each on standard error, the
// program's name first; standard output checked once everything is written.
#include "core/Errors.h"

#include <string>

namespace ekx {

// Says text and gives status; a name with a line break in it does not split the line.
int Fail(int status, const std::string& text);
// A text of our own in several lines (a portal's refusal, then how to allow
// again), each line as Fail writes one.
int FailLines(int status, const std::string& text);
// What could not be done as asked, while the capture goes on.
void Note(const std::string& text);
// A command written wrong: said as every failure is, with its own status.
inline Error UsageError(const std::string& text) { return Error(text, Error::Usage); }
// Standard output once everything is printed: a path that could not be
// written is a failure (a full disk, a closed pipe), never a silent success.
int FinishOutput(int status);

} // namespace ekx
