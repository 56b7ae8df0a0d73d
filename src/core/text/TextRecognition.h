// SPDX-License-Identifier: GPL-3.0-or-later
// The text of a capture, for the clipboard or standard output. The reading
// itself is in a module loaded on first use (see TextEngine.h).
#pragma once
#include "core/Bitmap.h"

#include <string>

namespace ekx {

// What a screen shows at 100 %: Tesseract sizes its expectations by it.
inline constexpr int kScreenDotsPerInch = 96;

struct RecognizedText {
    std::string text; // UTF-8; empty when the picture holds no text
    int lines = 0;
};

// Loads the module (once). Throws Error when it cannot be loaded.
void PrepareTextRecognition();

// Reads the text of a 24-bit picture shown at dotsPerInch. Throws Error
// (French) when there is no language data or the reading fails.
RecognizedText RecognizeText(const Bitmap& picture, int dotsPerInch);

} // namespace ekx
