// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line's words read against a table of options, as people
// already write them for Qt programs: -abc for -a -b -c, -dVALEUR,
// -d=VALEUR, -d VALEUR (even when VALEUR starts with a dash), --name=VALEUR,
// --name VALEUR, "-" alone a file, everything after "--" a file, options
// after files too. Arguments are bytes: a file name that is not UTF-8
// still names its file.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ekx {

struct OptionRow {
    const char* shortName; // nullptr: long name only
    const char* name;
    const char* valueName; // nullptr: a flag
    bool repeats = false;  // a value option that may come several times
};

struct Arguments {
    // Per row of the table: how often it was given, and its values in order.
    std::vector<int> given;
    std::vector<std::vector<std::string>> values;
    std::vector<std::string> files;
    // Names that are no option of the table, in order.
    std::vector<std::string> unknown;
    // The word that lacked its value (last on the line), or that gave a
    // flag a value ("--pointer=1" gives "--pointer"); the last such word.
    std::optional<std::string> badValue;

    bool ok() const { return unknown.empty() && !badValue; }
    bool anyOption() const;
};

// Reads argv[1...] against table.
Arguments ReadArguments(std::span<const OptionRow> table, int argc, const char* const* argv);

// The row of a short or long name; nullopt when the table has none.
std::optional<std::size_t> OptionIndex(std::span<const OptionRow> table, std::string_view name);

} // namespace ekx
