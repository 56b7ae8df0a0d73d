// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/IniFile.h"

#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace ekx {

namespace {

// Reads and edits a settings file as a list of text lines, so that comments, blank lines and line
// ends survive a rewrite. Parse cuts the text into lines; lookups scan them afresh each time,
// first for the section header, then for the key up to the next header. Writes change only the
// lines in memory until UpdateFile joins them and replaces the file. A load that failed or passed
// a limit leaves a flag that makes UpdateFile throw, so the file on disk is not lost to an empty
// list.
constexpr std::size_t npos = std::string::npos;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Only A to Z are folded, so names compare the same in any locale and UTF-8 bytes are left alone.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// "[name]" with blanks allowed around; nullopt for any other line.
std::optional<std::string_view> HeaderName(std::string_view line)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const auto close = line.find(']');
    if (close == npos)
        return std::nullopt;
    // What follows the bracket is ignored: "[ Main ] x" gives "Main", and "[]" an empty name.
    return Trim(line.substr(1, close - 1));
}

// Both are views into the line given to SplitKey, so they must be copied before that line's text
// changes.
struct KeyValue {
    std::string_view key, value;
};

// "key=value" with blanks allowed around both; comments and lines without
// "=" are not keys.
std::optional<KeyValue> SplitKey(std::string_view line)
{
    line = Trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '[')
        return std::nullopt;
    // The first "=" splits, so "a=b=c" is key "a" with value "b=c".
    const auto eq = line.find('=');
    if (eq == npos)
        return std::nullopt;
    const std::string_view key = Trim(line.substr(0, eq));
    if (key.empty())
        return std::nullopt;
    std::string_view value = Trim(line.substr(eq + 1));
    // Matching quotes around a value are not part of it.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return KeyValue{key, value};
}

// from_chars stops at the first character it cannot use and still reports success, so the end
// pointer is compared too: "12x" is refused, not read as 12.
template <typename T>
bool ParseAll(std::string_view s, T& out, int base)
{
    if (s.empty())
        return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

} // namespace

// Takes decimal with an optional sign, or hexadecimal after "0x" or "$". Anything left over,
// blanks included, gives nullopt.
std::optional<std::int32_t> ParseProfileInteger(std::string_view text)
{
    std::string_view hex;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        hex = text.substr(2);
    else if (!text.empty() && text[0] == '$')
        hex = text.substr(1);
    else {
        bool negative = false;
        std::string_view digits = text;
        if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
            negative = digits[0] == '-';
            digits.remove_prefix(1);
        }
        if (digits.empty() || digits[0] == '+' || digits[0] == '-')
            return std::nullopt;
        std::int64_t v = 0;
        // The magnitude is read apart from its sign so that 2147483648 can pass this step: it is
        // valid as -2147483648, while the positive one is turned away by the INT32_MAX test.
        std::uint64_t magnitude = 0;
        if (!ParseAll(digits, magnitude, 10) || magnitude > 0x80000000ull)
            return std::nullopt;
        v = negative ? -std::int64_t(magnitude) : std::int64_t(magnitude);
        if (v > INT32_MAX)
            return std::nullopt;
        return std::int32_t(v);
    }
    // Hexadecimal fills the 32 bits: "$FFFFFFFF" is -1.
    if (hex.empty() || hex[0] == '+' || hex[0] == '-')
        return std::nullopt;
    std::uint64_t v = 0;
    if (!ParseAll(hex, v, 16) || v > 0xFFFFFFFFull)
        return std::nullopt;
    return std::int32_t(std::uint32_t(v));
}

// A file that does not exist yet gives an empty list without any flag, so UpdateFile may create
// it.
IniFile::IniFile(std::string path) : path_(std::move(path))
{
    // Non-blocking: a FIFO in its place must not stop the program until
    // someone writes to it. The type is checked before anything is read.
    const UniqueFd file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    const int fd = file.get();
    if (fd < 0) {
        // A file that is there but cannot be read must not be replaced blindly.
        unreadable_ = errno != ENOENT && errno != ENOTDIR;
        return;
    }
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        unreadable_ = true;
    } else if (std::size_t(st.st_size) > kMaxFileSize) {
        tooLarge_ = true;
    } else {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                unreadable_ = true;
                break;
            }
            if (n == 0)
                break;
            text.append(buffer, std::size_t(n));
            // The size is tested again while reading, since the file can grow after fstat.
            if (text.size() > kMaxFileSize) {
                tooLarge_ = true;
                break;
            }
        }
    }
    if (!unreadable_ && !tooLarge_)
        Parse(text);
}

IniFile IniFile::FromText(std::string_view text, std::string path)
{
    IniFile ini;
    ini.path_ = std::move(path);
    ini.Parse(text);
    return ini;
}

void IniFile::Parse(std::string_view text)
{
    lines_.clear();
    bom_.clear();
    newline_ = "\n";
    // Each line costs far more in memory than its bytes: count them first.
    if (std::size_t(std::count(text.begin(), text.end(), '\n')) > kMaxLines) {
        // No lines are kept, and the flag stops UpdateFile from writing that empty list over the
        // file.
        tooLarge_ = true;
        return;
    }
    // The mark is set aside because it would hide the "[" of a header on the first line; Text puts
    // it back.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        bom_ = "\xEF\xBB\xBF";
        text.remove_prefix(3);
    }
    bool endingSeen = false;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        Line line;
        if (nl == npos) {
            line.text = std::string(text);
            text = {};
        } else {
            // "a=1\r\n" is kept as text "a=1" with ending "\r\n". The nl > 0 test guards the look
            // back when a line is empty.
            const bool crlf = nl > 0 && text[nl - 1] == '\r';
            line.text = std::string(text.substr(0, crlf ? nl - 1 : nl));
            line.ending = crlf ? "\r\n" : "\n";
            text.remove_prefix(nl + 1);
            // New lines follow the file's own convention.
            if (!endingSeen) {
                newline_ = line.ending;
                endingSeen = true;
            }
        }
        lines_.push_back(std::move(line));
    }
}

// The first header that matches wins; a later section of the same name is not searched.
std::size_t IniFile::FindSection(std::string_view section) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = HeaderName(lines_[i].text);
        if (name && SameName(*name, section))
            return i;
    }
    return npos;
}

std::size_t IniFile::SectionEnd(std::size_t header) const
{
    std::size_t i = header + 1;
    while (i < lines_.size() && !HeaderName(lines_[i].text))
        ++i;
    return i;
}

std::size_t IniFile::FindKey(std::size_t header, std::string_view key) const
{
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const auto kv = SplitKey(lines_[i].text);
        if (kv && SameName(kv->key, key))
            return i;
    }
    return npos;
}

std::optional<std::string> IniFile::ReadValue(std::string_view section, std::string_view key) const
{
    const std::size_t header = FindSection(section);
    if (header == npos)
        return std::nullopt;
    const std::size_t at = FindKey(header, key);
    if (at == npos)
        return std::nullopt;
    // FindKey returned this line because SplitKey accepted it, so the result can be dereferenced
    // without a test.
    return std::string(SplitKey(lines_[at].text)->value);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, const std::string& def) const
{
    // The default stands in only for a missing key: "key=" returns an empty string.
    auto v = ReadValue(section, key);
    return v ? *v : def;
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const
{
    const auto v = ReadValue(section, key);
    if (!v)
        return def;
    return ParseProfileInteger(*v).value_or(def);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    // Any number other than 0 is true; a word such as "yes" is not a number and gives the default.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// Shifts the lines from at onwards, so indexes found earlier past that point no longer hold.
void IniFile::InsertLine(std::size_t at, std::string text)
{
    // The line before may be a last line without its line end.
    if (at > 0 && lines_[at - 1].ending.empty())
        lines_[at - 1].ending = newline_;
    lines_.insert(lines_.begin() + std::ptrdiff_t(at), Line{std::move(text), newline_});
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string entry = std::string(key) + "=" + std::string(value);
    std::size_t header = FindSection(section);
    if (header == npos) {
        InsertLine(lines_.size(), "[" + std::string(section) + "]");
        InsertLine(lines_.size(), entry);
        return;
    }
    const std::size_t at = FindKey(header, key);
    if (at != npos) {
        // The key keeps its spelling in the file.
        lines_[at].text = std::string(SplitKey(lines_[at].text)->key) + "=" + std::string(value);
        return;
    }
    // After the section's last line that is not blank, so a blank line that
    // separates it from the next section stays where it is.
    std::size_t end = SectionEnd(header);
    // With the header at 0, a key at 1, a blank at 2 and the next header at 3, end goes from 3 to
    // 2 and the entry lands before the blank. The bound keeps it below the header.
    while (end > header + 1 && Trim(lines_[end - 1].text).empty())
        --end;
    InsertLine(end, entry);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

std::string IniFile::Text() const
{
    std::string out = bom_;
    for (const Line& line : lines_)
        out += line.text + line.ending;
    return out;
}

void IniFile::UpdateFile() const
{
    if (tooLarge_)
        throw Error("Le fichier « " + path_ + " » est trop volumineux pour être un fichier de réglages.");
    if (unreadable_)
        throw Error("Impossible de lire le fichier « " + path_ + " » : il n'est pas remplacé.");
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    // A bare file name has no parent, and there is then no folder to create.
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec)
            ThrowFileError("Impossible de créer le dossier", folder.string(), ec.value());
    }
    const std::string text = Text();
    WriteFileAtomic(path_, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

} // namespace ekx
