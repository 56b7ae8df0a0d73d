// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/EkranixApplication.h"

#include "core/Errors.h"
#include "platform/Dialogs.h"

#include <QLibraryInfo>
#include <QTranslator>

#include <new>

namespace ekx {

void RunCommand(Dialogs& dialogs, const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::bad_alloc&) {
        dialogs.message("Mémoire insuffisante pour terminer l'opération.");
    } catch (const std::exception& e) {
        dialogs.message(e.what());
    }
}

bool LoadQtTranslations(QCoreApplication& app)
{
    auto* qt = new QTranslator(&app);
    if (!qt->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    return QCoreApplication::installTranslator(qt);
}

EkranixApplication::EkranixApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Ekranix"));
    setDesktopFileName(QStringLiteral("org.ekranix.Ekranix"));
    LoadQtTranslations(*this);
}

bool EkranixApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (dialogs_)
            RunCommand(*dialogs_, [&] { throw; });
        return true;
    }
}

} // namespace ekx
