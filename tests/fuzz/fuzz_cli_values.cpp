// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes as an option value of the command line, or
// as the user-dirs.dirs file. The parsers accept exactly what they
// document, and the names printed back stay on one line and read back as
// the same bytes.
#include "core/app/CommandLineCapture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The shell's reading of $'...' as QuotedName writes it.
std::string Unquoted(const std::string& q)
{
    if (q.size() < 3 || q.compare(0, 2, "$'") != 0 || q.back() != '\'')
        return q;
    std::string out;
    for (std::size_t i = 2; i + 1 < q.size(); ++i) {
        if (q[i] != '\\') {
            out += q[i];
            continue;
        }
        const char e = q[++i];
        if (e == 'n')
            out += '\n';
        else if (e == 't')
            out += '\t';
        else if (e == 'r')
            out += '\r';
        else if (e == 'x')
            out += char(std::stoi(q.substr(i + 1, 2), nullptr, 16)), i += 2;
        else
            out += e;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (const auto n = ekx::ParseIntInRange(text, -5, 20)) {
        Check(*n >= -5 && *n <= 20);
        // Decimal digits only, once the sign and the blanks are gone.
        Check(text.find_first_not_of(" \t+-0123456789") == std::string::npos);
        Check(ekx::ParseIntInRange(std::to_string(*n), -5, 20) == n);
    }
    if (const auto r = ekx::ParseRegion(text)) {
        Check(r->width() >= 1 && r->height() >= 1);
        Check(r->left >= ekx::kMinCoordinate && r->left <= ekx::kMaxCoordinate);
        Check(r->width() <= ekx::kMaxCoordinate && r->height() <= ekx::kMaxCoordinate);
        const std::string again = std::to_string(r->left) + "," + std::to_string(r->top) + ","
            + std::to_string(r->width()) + "," + std::to_string(r->height());
        Check(ekx::ParseRegion(again) == r);
        const std::string geometry = std::to_string(r->width()) + "x" + std::to_string(r->height()) + "+"
            + std::to_string(r->left) + "+" + std::to_string(r->top);
        Check(ekx::ParseRegion(geometry) == r);
    }
    // The text of a user-dirs.dirs file: at most an absolute path without
    // control characters, never longer than the text and the home together.
    if (const auto dir = ekx::PicturesDirFromUserDirs(text, "/home/u")) {
        Check(!dir->empty() && dir->front() == '/');
        Check(dir->size() <= text.size() + 7);
        for (unsigned char c : *dir)
            Check(c >= 0x20 && c != 0x7F);
    }
    if (const auto f = ekx::FormatOfFile(text))
        Check(text.find('.') != std::string::npos);

    const std::string quoted = ekx::QuotedName(text);
    Check(Unquoted(quoted) == text);
    for (const std::string& line : {quoted, ekx::OneLine(text)})
        for (unsigned char c : line)
            Check(c >= 0x20 && c != 0x7F);
    return 0;
}
