// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes as a desktop entry and as a mimeapps.list,
// read the way the application chooser reads them; and any program path
// written into an Exec line reads back as exactly that one argument.
#include "settings/DesktopApplications.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// Aborting is what libFuzzer records as a failure, and unlike assert it still works in a build
// with NDEBUG.
void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The arguments of an Exec value: the file's escapes undone, then the
// quoting, then "%%".
std::vector<std::string> ExecArguments(const std::string& value)
{
    // Two layers are undone in two passes, in this order. For the text "a\\\\b" with its quotes,
    // this pass turns four backslashes into two, and the quoting pass below turns those into one,
    // giving a\b.
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is; an unknown
        // escape gives its second character.
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char e = value[++i];
            unescaped += e == 's' ? ' ' : e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
        } else {
            unescaped += value[i];
        }
    }
    std::vector<std::string> args;
    std::string arg;
    bool inArg = false, quoted = false;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        const char c = unescaped[i];
        if (quoted) {
            if (c == '\\' && i + 1 < unescaped.size())
                arg += unescaped[++i];
            else if (c == '"')
                quoted = false;
            else
                arg += c;
        } else if (c == ' ') {
            if (inArg)
                args.push_back(arg), arg.clear(), inArg = false;
        } else {
            // Set before the quote is looked at, so that "" counts as an empty argument; spaces in
            // a row add none.
            inArg = true;
            if (c == '"')
                quoted = true;
            else
                arg += c;
        }
    }
    if (inArg)
        args.push_back(arg);
    // Done after the splitting. Each pair gives one sign, so %%f becomes %f, while a lone %f stays
    // whole.
    for (std::string& a : args) {
        std::string out;
        for (std::size_t i = 0; i < a.size(); ++i) {
            out += a[i];
            if (a[i] == '%' && i + 1 < a.size() && a[i + 1] == '%')
                ++i;
        }
        a = out;
    }
    return args;
}

std::filesystem::path Folder()
{
    // Runs once per process. The variables must be set before the first lookup, and the "none"
    // folders are not created, which keeps the machine's own applications out of the results.
    static const std::filesystem::path folder = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ekx-fuzz-desktop-XXXXXX").string();
        Check(::mkdtemp(tmpl.data()) != nullptr);
        const std::filesystem::path f = tmpl;
        std::filesystem::create_directories(f / "data/applications");
        ::setenv("XDG_DATA_HOME", (f / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (f / "none").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", f.c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (f / "none").c_str(), 1);
        return f;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first zero byte parts the two files; without one, everything is the entry and the list
    // is empty.
    const auto split = bytes.find('\0');
    const std::string_view entry = bytes.substr(0, split);
    const std::string_view list = split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);

    for (const auto& [group, keys] : ekx::ParseKeyFile(bytes))
        for (const auto& [key, value] : keys) {
            Check(!group.empty() && group.find('\n') == std::string::npos);
            Check(key.find('\n') == std::string::npos && value.find('\n') == std::string::npos);
        }

    const auto folder = Folder();
    // Each temporary stream closes at the end of its statement, so both files are complete before
    // the lookups, and the previous input's content is replaced.
    std::ofstream(folder / "data/applications/fuzz.desktop", std::ios::binary) << entry;
    std::ofstream(folder / "mimeapps.list", std::ios::binary) << list;
    std::set<std::string> ids;
    for (const auto& app : ekx::ApplicationsForMimeType("image/bmp")) {
        Check(ids.insert(app.id).second);
        Check(!app.name.empty());
    }
    if (const auto app = ekx::FindDesktopApplication("fuzz.desktop"))
        Check(app->id == "fuzz.desktop");

    // A program path is bytes without control characters.
    std::string program(entry);
    // The cast keeps bytes from 0x80 up, which a signed char would make negative and so below
    // 0x20.
    for (char& c : program)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    // A program named "a b" must come back as one argument, with %f as the second. An empty
    // program must still count, or only one would be left.
    const auto args = ExecArguments(ekx::ExecArgument(program) + " %f");
    Check(args.size() == 2 && args[0] == program && args[1] == "%f");
    return 0;
}
