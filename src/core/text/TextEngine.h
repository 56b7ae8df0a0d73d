// SPDX-License-Identifier: GPL-3.0-or-later
// The text of a picture, read by Tesseract in the languages asked. Linked
// only into the text module, which the program loads when it is first asked
// for text: Tesseract's libraries cost nothing to a capture.
#pragma once
#include "core/Bitmap.h"

#include <cstdint>
#include <string>
#include <utility>

namespace ekx {

struct TextRequest {
    const std::uint8_t* bits = nullptr; // 24-bit rows, blue green red, top row first
    int width = 0, height = 0, stride = 0;
    int dotsPerInch = 96;
    std::string languages; // "fra+deu"; empty for the default (see TextLanguages.h)
};

struct TextReply {
    enum Status { Read, NoLanguageData, Failed } status = Failed;
    std::string text; // UTF-8, one line of the picture per line
    int lines = 0;
    std::string message; // French, for NoLanguageData and Failed
    std::string note;    // French, with Read: the default language not installed
};

// The request for a 24-bit picture's text; the picture outlives it.
inline TextRequest TextRequestOf(const Bitmap& picture, int dotsPerInch, std::string languages = {})
{
    TextRequest request;
    request.bits = picture.bits();
    request.width = picture.width();
    request.height = picture.height();
    request.stride = picture.stride();
    request.dotsPerInch = dotsPerInch;
    request.languages = std::move(languages);
    return request;
}

TextReply ReadText(const TextRequest& request);

// The module's entry, looked up by name.
using TextEntry = void(const TextRequest*, TextReply*);
inline constexpr const char* kTextEntryName = "ekx_read_text";
inline constexpr const char* kTextModuleName = "ekranix-text.so";

} // namespace ekx
