// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Quoted.h"

#include <algorithm>

namespace ekx {

namespace {

// Makes names and messages fit on one line by writing control characters as escapes. QuotedName
// gives a form that a shell can read back, Quoted puts it between French quotation marks, and
// OneLine only escapes.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// \n, \t... or \xHH for a control character.
void AppendEscape(std::string& out, unsigned char c)
{
    static const char hex[] = "0123456789abcdef";
    switch (c) {
    case '\n':
        out += "\\n";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\r':
        out += "\\r";
        return;
    default:
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
    }
}

} // namespace

std::string QuotedName(std::string_view name)
{
    // A name that itself starts with $' is quoted too, or it would be taken for a quoted one: $'a'
    // becomes $'$\'a\''.
    const bool plain = std::none_of(name.begin(), name.end(), [](char c) { return IsControl(c); })
        && name.substr(0, 2) != "$'";
    if (plain)
        return std::string(name);
    std::string out = "$'";
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsControl(c))
            AppendEscape(out, c);
        else if (c == '\\' || c == '\'')
            out += '\\', out += ch;
        else
            out += ch;
    }
    return out + "'";
}

// Backslashes are not doubled, so unlike QuotedName the result cannot be turned back with
// certainty.
std::string OneLine(std::string_view text)
{
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsControl(c))
            AppendEscape(out, c);
        else
            out += ch;
    }
    return out;
}

std::string Quoted(std::string_view name) { return "« " + QuotedName(name) + " »"; }

} // namespace ekx
