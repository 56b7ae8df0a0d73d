// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/SendMailByMapi.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace ekx {

namespace {

// Disables every window of the program while it lives, and enables again
// those it disabled, whatever happens in between.
class WindowsDisabled {
public:
    explicit WindowsDisabled(QWidget* window)
    {
        QWidgetList windows = QApplication::topLevelWidgets();
        if (window && !windows.contains(window->window()))
            windows << window->window();
        // Only windows still enabled are recorded, so one that was already disabled beforehand
        // stays disabled afterwards.
        for (QWidget* w : windows)
            if (w->isEnabled()) {
                w->setEnabled(false);
                // The QPointer turns null if the window is destroyed while the client has the
                // message, and the destructor then skips it.
                disabled_.emplace_back(w);
            }
    }
    ~WindowsDisabled()
    {
        for (const auto& w : disabled_)
            if (w)
                w->setEnabled(true);
    }
    WindowsDisabled(const WindowsDisabled&) = delete;
    WindowsDisabled& operator=(const WindowsDisabled&) = delete;

private:
    std::vector<QPointer<QWidget>> disabled_;
};

} // namespace

std::uint32_t SendMailByMapi(QWidget* window, const MailList& list, Services& services)
{
    // Built outside the try: an exception from reading the list goes to the caller, not to the
    // error box.
    const MailMessage message = MailMessageFromList(list);
    try {
        // Lives only inside the try block, so unwinding enables the windows again before a handler
        // runs, and the error box opens over a program that takes input.
        WindowsDisabled disabled(window);
        services.shell.sendMail(message);
        return 0;
    } catch (const MailNotTaken& refused) {
        return static_cast<std::uint32_t>(refused.status);
    } catch (const Error&) {
        services.dialogs.messageWithIcon("Error while trying to send email", "Error", MessageIcon::Error);
        return 0;
    }
}

} // namespace ekx
