// SPDX-License-Identifier: GPL-3.0-or-later
// ekranix-kwin.so: KWin's screenshot interface (KWinScreenshot.cpp) behind
// a table of calls that throw nothing.
#include "platform/kwin/KWinModule.h"

#include "core/Errors.h"

#include <exception>
#include <new>

namespace {

// Turns exceptions into plain values: a probe that throws counts as not offered, and a capture's
// outcome goes into the caller's reply as a status with its picture or message, which
// KWinLoaded.cpp turns back into a return or a throw.
bool Offered()
{
    try {
        return ekx::KWinScreenshotOffered();
    } catch (...) {
        return false;
    }
}

void Capture(const ekx::KWinRequest* request, ekx::KWinReply* reply)
{
    using ekx::KWinReply;
    try {
        std::string why;
        if (std::optional<ekx::Bitmap> picture = ekx::KWinCapture(*request, &why)) {
            reply->picture = std::move(*picture);
            reply->status = KWinReply::Done;
        } else {
            reply->message = std::move(why);
            reply->status = KWinReply::Refused;
        }
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base, and without copying a message, which could
        // need memory again.
        reply->status = KWinReply::OutOfMemory;
    } catch (const std::exception& e) {
        reply->message = e.what();
        reply->status = KWinReply::Failed;
    }
}

const ekx::KWinModule kModule{Offered, Capture};

} // namespace

extern "C" __attribute__((visibility("default"))) const ekx::KWinModule* ekx_kwin_module() { return &kModule; }
