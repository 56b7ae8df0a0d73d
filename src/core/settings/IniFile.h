// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A profile file ("[Section]" headers, key=value lines) with the semantics
// of the Windows profile functions: names match without regard to case, a
// value is written where its key stands, a new key goes to the end of its
// section, a new section to the end of the file. Lines we do not use
// (comments, other sections, anything unreadable) are kept as they are.
//
// Changes are made in memory and written with UpdateFile() in one go, so
// the file on disk is either the old one or the whole new one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ekx {

class IniFile {
public:
    // Reads the file when it exists; a missing or unreadable file reads as
    // empty (every key gives its default).
    explicit IniFile(std::string path);
    // From text already in memory (tests, fuzzing); UpdateFile() still
    // writes to path.
    static IniFile FromText(std::string_view text, std::string path = {});

    const std::string& FileName() const { return path_; }

    std::optional<std::string> ReadValue(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, const std::string& def) const;
    // Decimal, or hexadecimal after "0x"/"0X" (text longer than 2) or "$";
    // anything else gives def.
    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const;
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // The file's text as it would be written.
    std::string Text() const;
    // Writes Text() to a temporary file beside the target and renames it
    // over the target; creates the folder when missing. Throws Error naming
    // the file; the old file is then untouched.
    void UpdateFile() const;

    // Files beyond this size or this many lines, and anything that is not a
    // regular file (a FIFO, a device), are not settings files: they read as
    // empty and are never overwritten (UpdateFile throws).
    static constexpr std::size_t kMaxFileSize = 16u << 20;
    static constexpr std::size_t kMaxLines = 10000;

    // False when the file was refused as above: its values are the defaults.
    bool Usable() const { return !tooLarge_ && !unreadable_; }

private:
    IniFile() = default;
    void Parse(std::string_view text);
    // Index of the first header line of the section, or npos.
    std::size_t FindSection(std::string_view section) const;
    // End of the section that starts at header index: the next header or the end.
    std::size_t SectionEnd(std::size_t header) const;
    std::size_t FindKey(std::size_t header, std::string_view key) const;
    void InsertLine(std::size_t at, std::string text);

    struct Line {
        std::string text;   // without its line end
        std::string ending; // "\n", "\r\n" or "" for a last line without one
    };
    std::string path_;
    std::string bom_;
    std::vector<Line> lines_;
    std::string newline_ = "\n";
    bool tooLarge_ = false;
    bool unreadable_ = false;
};

// The integer of a profile value, as ReadInteger reads it; nullopt when the
// text is not one.
std::optional<std::int32_t> ParseProfileInteger(std::string_view text);

} // namespace ekx
