// SPDX-License-Identifier: GPL-3.0-or-later
// The text of a capture, for the clipboard or standard output. The reading
// itself is in a module loaded on first use (see TextEngine.h).
#pragma once
#include "core/Bitmap.h"
#include "core/text/TextLanguages.h"

#include <string>

namespace ekx {

// What a screen shows at 100 %: Tesseract sizes its expectations by it.
inline constexpr int kScreenDotsPerInch = 96;

struct RecognizedText {
    std::string text; // UTF-8; empty when the picture holds no text
    int lines = 0;
    std::string note; // French: the default's language not installed
};

// Loads the module (once). Throws Error when it cannot be loaded.
void PrepareTextRecognition();

// Reads the text of a 24-bit picture shown at dotsPerInch in languages
// ("fra+eng"; empty for the default). Throws Error (French) when they are
// not installed or the reading fails.
RecognizedText RecognizeText(const Bitmap& picture, int dotsPerInch, const std::string& languages = {});

// The languages to read in, from those wanted (empty for the default).
// Throws Error (French) naming one that is not installed.
LanguageChoice TextLanguages(const std::string& wanted);

} // namespace ekx
