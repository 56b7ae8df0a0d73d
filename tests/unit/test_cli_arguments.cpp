// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's own reading of its words against the option table
// reads every line as Qt's QCommandLineParser does (what the program used
// before and what people write for Qt programs): the options given, their
// values, the files, the unknown names and the word that lacked its value.
// Qt is the independent reader here, on hand-picked lines and on many
// lines drawn from awkward words.
#include "cli/Arguments.h"
#include "cli/Options.h"

#include <QCommandLineParser>
#include <QStringList>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Line = std::vector<std::string>;

// Runs the program's argument reader and QCommandLineParser on the same words and compares what
// they report. The Qt parser is built from the program's own option table, so a new row there is
// covered without a change here. Words travel as Latin-1 in both directions, which maps one byte
// to one character and keeps bytes that are not valid UTF-8. Expected results are not written down
// anywhere: Qt supplies them.
std::string Bytes(const QString& s) { return s.toLatin1().toStdString(); }

// The brackets make empty words visible in a failure: an empty word followed by -f reads "[] [-f]
// ".
std::string Shown(const Line& line)
{
    std::string text;
    for (const std::string& word : line)
        text += "[" + word + "] ";
    return text;
}

// A failed ASSERT leaves this function but not the caller's loop, so a caller that wants to stop
// has to ask for failures itself.
void ExpectSameAsQt(const Line& line)
{
    SCOPED_TRACE(Shown(line));
    const auto table = ekx::CommandLineOptions();
    QCommandLineParser qt;
    for (const ekx::OptionRow& o : table) {
        QStringList names;
        if (o.shortName)
            names << QString::fromLatin1(o.shortName);
        names << QString::fromLatin1(o.name);
        // An option without a value name is a plain switch for Qt; with one, it takes a value.
        qt.addOption(QCommandLineOption(names, QString(), o.valueName ? QString::fromLatin1(o.valueName) : QString()));
    }
    QStringList qtArgs{"ekranix"};
    std::vector<const char*> argv{"ekranix"};
    for (const std::string& word : line) {
        qtArgs << QString::fromLatin1(word.data(), qsizetype(word.size()));
        // argv borrows the characters of the words, so line has to stay unchanged until
        // ReadArguments has run and its results are compared.
        argv.push_back(word.c_str());
    }
    // parse() reports errors through its result, where process() would print a message and end the
    // test program.
    const bool qtOk = qt.parse(qtArgs);
    const ekx::Arguments ours = ekx::ReadArguments(table, int(argv.size()), argv.data());

    ASSERT_EQ(ours.ok(), qtOk);
    std::vector<std::string> unknown;
    for (const QString& name : qt.unknownOptionNames())
        unknown.push_back(Bytes(name));
    EXPECT_EQ(ours.unknown, unknown);
    // With no unknown name, the failure is about a value. Qt gives the option only inside its
    // message, so it is taken from between the first and the last quote: "-o", dashes included.
    if (!qtOk && unknown.empty()) {
        // "Missing value after '-o'." or "Unexpected value after '--pointer'."
        const QString text = qt.errorText();
        ASSERT_TRUE(ours.badValue);
        EXPECT_EQ(*ours.badValue, Bytes(text.mid(text.indexOf('\'') + 1, text.lastIndexOf('\'') - text.indexOf('\'') - 1)));
    }
    std::vector<std::string> files;
    for (const QString& f : qt.positionalArguments())
        files.push_back(Bytes(f));
    EXPECT_EQ(ours.files, files);
    EXPECT_EQ(ours.anyOption(), !qt.optionNames().isEmpty());
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].name);
        // Our side keeps a count for the option and Qt a yes or no, hence the comparison with 0.
        EXPECT_EQ(ours.given[i] > 0, qt.isSet(QString::fromLatin1(table[i].name)));
        std::vector<std::string> values;
        // Values are compared as a list, so a repeated option must keep its values and their
        // order.
        for (const QString& v : qt.values(QString::fromLatin1(table[i].name)))
            values.push_back(Bytes(v));
        EXPECT_EQ(ours.values[i], values);
    }
}

TEST(CommandLineArguments, ReadAsQtReadsThem)
{
    const Line lines[] = {
        {},
        {"-f", "-o", "x.png"},
        {"--region", "1,2,3,4", "--output=-"},
        {"-fd3", "-o-"},
        {"-fo", "-"},
        {"-d=4", "-f"},
        {"-o"},
        {"-fo"},
        {"--output"},
        {"-f", "--region"},
        {"-f=1"},
        {"-pf=x", "-f"},
        {"--pointer=1", "-x"},
        {"-xo", "y"},
        {"-x=d", "--"},
        {"-fullscreen"},
        {"--f", "--h"},
        {"--", "-f", "--help"},
        {"-", "a.png", "-f"},
        {""},
        {"---"},
        {"--=x"},
        {"-="},
        {"--output=", "--hide", "1,1,1,1", "--hide=2,2,2,2"},
        {"-o", "--", "-f"},
        {"--name=a=b", "--folder", "=", "-f"},
        {"caf\xc3\xa9.png", "\xff\xfe"},
        {"-\xe9"},
        {"--\xe9t\xe9=\xff"},
        {"-vh", "-hv"},
    };
    for (const Line& line : lines)
        ExpectSameAsQt(line);
}

TEST(CommandLineArguments, ManyLinesOfAwkwardWordsReadAsQtReadsThem)
{
    const char* const words[] = {
        "-f", "-a", "-r", "-d", "-o", "-q", "-w", "-s", "-e", "-c", "-h", "-v", "-p", "-x", "-fd", "-fd3", "-df",
        "-d=4", "-f=", "-o=", "-=", "-pf=x", "-o-", "-xo", "--region", "--region=", "--region=1,1,1,1", "--output=x",
        "--hide", "--hide=1", "--pointer=1", "--x", "--f", "--", "---", "--=x", "-", "", "a.png", "1,2,3,4",
        "--png8", "--name", "--name=a=b", "--folder", "--screen", "--text", "--list-screens", "=", "\xe9\xff",
    };
    // The fixed seed makes a failing line come back on the next run with the same standard
    // library.
    std::mt19937 random(20261218);
    // Both bounds are inclusive, hence the − 1; a length of 0 tests the empty line.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1), length(0, 6);
    for (int i = 0; i < 20000; ++i) {
        Line line(length(random));
        for (std::string& word : line)
            word = words[pick(random)];
        ExpectSameAsQt(line);
        // One failing line is enough to work on; going on could print thousands of reports.
        if (::testing::Test::HasFailure())
            break;
    }
}

} // namespace
