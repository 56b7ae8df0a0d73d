// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/TextRecognition.h"

#include "core/Errors.h"
#include "text/TextEngine.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

namespace ekx {

namespace {

// Finds the text module once per process and hands pictures to it through one C entry point.
// PrepareTextRecognition runs Load under a once flag, and entry or loadError then keeps the
// outcome, so a failed load is reported again at each call but not retried. RecognizeText goes
// through the same step, lends the module the picture's pixels and turns a reply other than Read
// into an Error.
TextEntry* entry = nullptr;
std::string loadError;

// Beside the executable in the build tree, in the installation's module
// folder; never from a search path.
void Load()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    std::string reason;
    for (const fs::path& candidate : {dir / kTextModuleName, dir / ".." / EKRANIX_MODULE_DIR / kTextModuleName}) {
        if (!fs::is_regular_file(candidate, ec))
            continue;
        // RTLD_NOW makes an unresolved symbol fail here, where dlerror can still explain it,
        // instead of during a reading.
        void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            reason = ::dlerror();
            continue;
        }
        entry = reinterpret_cast<TextEntry*>(::dlsym(module, kTextEntryName));
        if (entry)
            return;
        reason = candidate.string() + " : point d'entrée absent";
    }
    loadError = "Reconnaissance du texte impossible : le module " + std::string(kTextModuleName)
                + (reason.empty() ? " est introuvable près de " + dir.string() : " ne se charge pas (" + reason + ")")
                + ". Réinstallez Ekranix.";
}

} // namespace

void PrepareTextRecognition()
{
    static std::once_flag once;
    std::call_once(once, Load);
    if (!entry)
        throw Error(loadError);
}

RecognizedText RecognizeText(const Bitmap& picture, int dotsPerInch)
{
    PrepareTextRecognition();
    // The engine steps three bytes per pixel, so another layout would be misread.
    if (picture.format() != PixelFormat::pf24bit)
        throw Error("Reconnaissance du texte impossible : l'image n'est pas en couleurs 24 bits.");
    TextRequest request;
    // Borrowed, not copied: the picture must stay unchanged until entry returns.
    request.bits = picture.bits();
    request.width = picture.width();
    request.height = picture.height();
    request.stride = picture.stride();
    request.dotsPerInch = dotsPerInch;
    TextReply reply;
    entry(&request, &reply);
    if (reply.status != TextReply::Read)
        throw Error(reply.message);
    return {std::move(reply.text), reply.lines};
}

} // namespace ekx
