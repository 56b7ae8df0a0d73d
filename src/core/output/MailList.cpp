// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/output/MailList.h"

#include <cctype>

namespace ekx {

namespace {

// Builds a mail message from "name=value" lines. MailMessageFromList looks up each field through
// MailListValue, which scans the list from the start and lets SameName compare names without
// regard to case.
bool SameName(const std::string& a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::string MailListValue(const MailList& list, const std::string& name)
{
    for (const std::string& line : list) {
        // Splits at the first "=", so "subject=a=b" yields "a=b". Lines without one are skipped.
        const auto eq = line.find('=');
        if (eq != std::string::npos && SameName(name, std::string_view(line).substr(0, eq)))
            return line.substr(eq + 1);
    }
    return {};
}

MailMessage MailMessageFromList(const MailList& list)
{
    MailMessage message;
    message.to = MailListValue(list, "to");
    message.subject = MailListValue(list, "subject");
    message.body = MailListValue(list, "body");
    for (int n = 0;; ++n) {
        std::string path = MailListValue(list, "attachment" + std::to_string(n));
        // A gap ends the list: with only attachment0 and attachment2, just the first is taken.
        if (path.empty())
            break;
        message.attachments.push_back(std::move(path));
    }
    return message;
}

} // namespace ekx
