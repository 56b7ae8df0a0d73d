// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The mail parameter list: "name=value" lines describing one message to hand
// to the mail client.
#include "core/platform/Shell.h"

#include <string>
#include <vector>

namespace ekx {

using MailList = std::vector<std::string>;

// The value of the first line with that name, names compared without regard
// to (ASCII) case; empty when no line has it.
std::string MailListValue(const MailList& list, const std::string& name);

// "to", "subject", "body" and the attachments "attachment0", "attachment1",
// ... up to the first number that is missing or empty.
MailMessage MailMessageFromList(const MailList& list);

} // namespace ekx
