// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/TextRecognition.h"

#include "core/Errors.h"
#include "core/ProgramModule.h"
#include "core/text/TextEngine.h"

#include <cctype>
#include <mutex>

namespace ekx {

namespace {

// Set by Load, which PrepareTextRecognition runs once. While it is null after that, loadError
// holds the reason.
TextEntry* entry = nullptr;
std::string loadError;

void Load()
{
    std::string reason;
    // The lookup goes by name and checks no types, so the module's function must keep exactly the
    // signature of TextEntry.
    entry = reinterpret_cast<TextEntry*>(ProgramModuleEntry(kTextModuleName, kTextEntryName, reason));
    if (!entry)
        loadError = "Reconnaissance du texte impossible : le module " + std::string(kTextModuleName)
                    + " ne se charge pas (" + reason + "). Réinstallez Ekranix.";
}

} // namespace

void PrepareTextRecognition()
{
    static std::once_flag once;
    // A load that ends without an entry still counts as done: later calls throw the same message
    // and don't try again.
    std::call_once(once, Load);
    if (!entry)
        throw Error(loadError);
}

LanguageChoice TextLanguages(const std::string& wanted)
{
    LanguageChoice choice = ChooseInstalledLanguages(wanted);
    if (!choice.error.empty()) {
        // ChooseLanguages starts its errors in lower case with an ASCII letter, which this
        // one-byte conversion relies on.
        choice.error[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(choice.error[0])));
        throw Error(choice.error);
    }
    return choice;
}

RecognizedText RecognizeText(const Bitmap& picture, int dotsPerInch, const std::string& languages)
{
    PrepareTextRecognition();
    if (picture.format() != PixelFormat::pf24bit)
        throw Error("Reconnaissance du texte impossible : l'image n'est pas en couleurs 24 bits.");
    const TextRequest request = TextRequestOf(picture, dotsPerInch, languages);
    TextReply reply;
    entry(&request, &reply);
    // status starts as Failed, so a reply left unfilled is an error too.
    if (reply.status != TextReply::Read)
        throw Error(reply.message);
    return {std::move(reply.text), reply.lines, std::move(reply.note)};
}

} // namespace ekx
