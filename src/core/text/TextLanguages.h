// SPDX-License-Identifier: GPL-3.0-or-later
// Which of Tesseract's languages a reading uses: those asked for (on the
// command line or in the settings), else the desktop's language with
// English, each checked against the language data installed.
#pragma once
#include <string>
#include <vector>

namespace ekx {

// The folder of Tesseract's language data: $TESSDATA_PREFIX alone where it
// is set, else the first of Debian's and Tesseract's own that holds any.
// Empty when there is none.
std::string LanguageDataFolder();

// The languages installed in folder, sorted ("osd", the page layout data,
// is no language to read in).
std::vector<std::string> InstalledLanguages(const std::string& folder);

// Tesseract's code of the desktop's language, from the value of LC_ALL,
// LC_MESSAGES or LANG, the first set ("de_DE.UTF-8" -> "deu"). Empty for
// "C", "POSIX" and languages without a code known here.
std::string DesktopLanguage(const std::string& locale);

// The locale of messages of this process's environment.
std::string MessagesLocale();

struct LanguageChoice {
    std::string languages; // "fra+eng", for Tesseract; empty with error set
    std::string missing;   // the language of the default not installed
    std::string note;      // French: saying it
    std::string error;     // French: why nothing can be read
    bool usage = false;    // the error is in what was asked
};

// wanted: "fra+deu" as given, empty for the default (the desktop's
// language, French when it has none, with English).
LanguageChoice ChooseLanguages(const std::string& wanted, const std::vector<std::string>& installed,
                               const std::string& locale);

// The same against the languages installed, for this process's locale.
LanguageChoice ChooseInstalledLanguages(const std::string& wanted);

} // namespace ekx
