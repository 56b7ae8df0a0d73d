// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/portal/PortalOffer.h"

#include "platform/portal/PortalScreenSource.h"
#include "platform/portal/PortalScreenshot.h"

#include <exception>

namespace ekx {

const char* const kInteractiveOfferQuestion =
    "Utiliser la capture interactive du bureau ? Vous y choisirez l'écran, une fenêtre ou une zone ; "
    "elle ne demande aucune autorisation enregistrée.";

std::unique_ptr<Bitmap> GrabWithPortalOffer(ScreenSource& screen, Dialogs& dialogs,
                                            const std::function<void(const std::string&)>& status,
                                            const std::function<std::unique_ptr<Bitmap>()>& grab)
{
    auto* portal = dynamic_cast<PortalScreenSource*>(&screen);
    if (!portal)
        return grab();
    struct Hint {
        PortalScreenSource& portal;
        ~Hint() { portal.onSlowAnswer = nullptr; }
    } hint{*portal};
    bool hinted = false;
    portal->onSlowAnswer = [&] {
        hinted = true;
        status(kPortalWaitingHint);
    };
    std::string cause;
    // Held past the handler, not rethrown from it: the question below runs
    // a dialog's event loop, which no exception handler should be waiting on.
    std::exception_ptr failure;
    try {
        std::unique_ptr<Bitmap> picture = grab();
        if (hinted)
            status({}); // answered after all: the hint no longer holds
        return picture;
    } catch (const PortalRefused& e) {
        cause = e.what();
        failure = std::current_exception();
    } catch (const PortalUnavailable& e) {
        cause = e.what();
        failure = std::current_exception();
    }
    const std::string firstLine = cause.substr(0, cause.find('\n'));
    if (!dialogs.question(firstLine + "\n\n" + kInteractiveOfferQuestion))
        std::rethrow_exception(failure); // the refusal's message says how to allow again
    PortalOptions options;
    options.interactive = true;
    return std::make_unique<Bitmap>(TakePortalScreenshot(options));
}

} // namespace ekx
