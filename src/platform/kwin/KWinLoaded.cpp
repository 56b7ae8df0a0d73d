// SPDX-License-Identifier: GPL-3.0-or-later
// KWin's screenshot interface for the command line: the calls of
// KWinScreenshot.h, made by the KWin module, loaded on first use.
#include "platform/kwin/KWinModule.h"

#include "core/Errors.h"
#include "core/ProgramModule.h"

#include <new>

namespace ekx {

namespace {

const KWinModule& Module()
{
    static const KWinModule* module = nullptr;
    if (module)
        return *module;
    std::string reason;
    auto* entry = reinterpret_cast<KWinEntry*>(ProgramModuleEntry(kKWinModuleName, kKWinEntryName, reason));
    if (!entry)
        throw Error("impossible de charger la capture par KWin d'Ekranix (" + std::string(kKWinModuleName) + ") : "
                    + reason + ".");
    module = entry();
    return *module;
}

} // namespace

bool KWinScreenshotOffered() { return Module().offered(); }

std::optional<Bitmap> KWinCapture(const KWinRequest& request, std::string* why)
{
    KWinReply reply;
    Module().capture(&request, &reply);
    switch (reply.status) {
    case KWinReply::Done:
        return std::move(reply.picture);
    case KWinReply::Refused:
        if (why)
            *why = std::move(reply.message);
        return std::nullopt;
    case KWinReply::OutOfMemory:
        throw std::bad_alloc();
    case KWinReply::Failed:
        break;
    }
    throw Error(reply.message);
}

} // namespace ekx
