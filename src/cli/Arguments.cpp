// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Arguments.h"

#include <algorithm>

namespace ekx {

// Looks only at the counts, so a line with nothing but files, or nothing but unknown names, gives
// false: "photo.png" leaves each count at 0.
bool Arguments::anyOption() const
{
    return std::any_of(given.begin(), given.end(), [](int n) { return n > 0; });
}

// Names come without their dashes, and the first row that matches either form wins. Since both
// forms are tried for each name, "--f" finds the row whose short name is "f" just as "-f" does.
std::optional<std::size_t> OptionIndex(std::span<const OptionRow> table, std::string_view name)
{
    // The null test has to come first: comparing a string_view with a null pointer would read
    // through it.
    for (std::size_t i = 0; i < table.size(); ++i)
        if ((table[i].shortName && name == table[i].shortName) || name == table[i].name)
            return i;
    return std::nullopt;
}

namespace {

// Walks the words once with next_ as the shared cursor: read() takes a word, and value() may take
// the one after it. The result is moved out at the end, so a Reader serves for one read().
class Reader {
public:
    Reader(std::span<const OptionRow> table, int argc, const char* const* argv) : table_(table), argc_(argc), argv_(argv)
    {
        // Both vectors get one entry per table row, so an index from OptionIndex is valid in
        // given, in values and in the table alike.
        out_.given.assign(table.size(), 0);
        out_.values.resize(table.size());
    }

    Arguments read()
    {
        bool filesOnly = false;
        // There is no step in the loop header because value() can advance next_ too; starting at 1
        // skips the program's name.
        for (next_ = 1; next_ < argc_;) {
            const std::string_view word = argv_[next_++];
            // The size test also protects word[0] and word[1] below: an empty word and a lone "-"
            // both end up as files.
            if (filesOnly || word.size() < 2 || word[0] != '-')
                out_.files.emplace_back(word);
            else if (word == "--")
                filesOnly = true;
            else if (word[1] == '-')
                longOption(word);
            else
                shortOptions(word);
        }
        return std::move(out_);
    }

private:
    // The row of a name found on the line; an unknown name is noted.
    std::optional<std::size_t> found(std::string_view name)
    {
        const auto row = OptionIndex(table_, name);
        if (row)
            ++out_.given[*row];
        else
            out_.unknown.emplace_back(name);
        return row;
    }

    bool takesValue(std::size_t row) const { return table_[row].valueName != nullptr; }

    // A value after "=" in the word, else the next word; a flag takes none.
    void value(std::size_t row, std::string_view word)
    {
        const std::size_t assign = word.find('=');
        if (!takesValue(row)) {
            if (assign != std::string_view::npos)
                out_.badValue = std::string(word.substr(0, assign));
            return;
        }
        // Only the first "=" splits the word: "--name=a=b" gives "a=b", and "--name=" gives an
        // empty value without touching the next word.
        if (assign != std::string_view::npos) {
            out_.values[row].emplace_back(word.substr(assign + 1));
        } else if (next_ < argc_) {
            // The next word is taken unexamined, so even "--" becomes a value here and no longer
            // ends the options.
            out_.values[row].emplace_back(argv_[next_++]);
        } else {
            out_.badValue = std::string(word);
        }
    }

    void longOption(std::string_view word)
    {
        const std::string_view name = word.substr(2);
        if (const auto row = found(name.substr(0, name.find('='))))
            value(*row, word);
    }

    // -abc: flags one letter each, until one that takes a value, which
    // takes the rest of the word (after an "=") or else the next word.
    void shortOptions(std::string_view word)
    {
        std::optional<std::size_t> row;
        for (std::size_t at = 1; at < word.size(); ++at) {
            row = found(word.substr(at, 1));
            // An unknown letter is noted and the rest still read: "-zp" reports "z" and counts
            // "p".
            if (!row)
                continue;
            const bool more = at + 1 < word.size();
            if (takesValue(*row)) {
                if (more) {
                    // Skips one "=" at most: "-d5" and "-d=5" both give "5". For "-d=" the start
                    // equals the word's length, which substr allows, and the value is empty.
                    out_.values[*row].emplace_back(word.substr(at + 1 + (word[at + 1] == '=' ? 1 : 0)));
                    return;
                }
                break;
            }
            // A flag followed by "=" stops the scan so that value() can refuse it: "-p=1" leaves
            // "-p" in badValue, and "1" is not read as an option letter.
            if (more && word[at + 1] == '=')
                break;
        }
        if (row)
            value(*row, word);
    }

    std::span<const OptionRow> table_;
    int argc_;
    const char* const* argv_;
    int next_ = 1;
    Arguments out_;
};

} // namespace

Arguments ReadArguments(std::span<const OptionRow> table, int argc, const char* const* argv)
{
    return Reader(table, argc, argv).read();
}

} // namespace ekx
