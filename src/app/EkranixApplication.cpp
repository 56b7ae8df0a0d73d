// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/EkranixApplication.h"

#include "core/Errors.h"
#include "core/platform/Dialogs.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <new>

namespace ekx {

void RunCommand(Dialogs& dialogs, const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::bad_alloc&) {
        std::string text = OutOfMemoryText("terminer l'opération");
        text[0] = 'M'; // a sentence of its own in the box
        dialogs.message(text);
    } catch (const std::exception& e) {
        dialogs.message(e.what());
    }
}

namespace {

// Qt 6 asks for the file types of its file dialog ("Folder", "Drive"...)
// under a context of their own, where Qt's French translations still file
// them under the file dialog's.
class MovedQtTexts : public QTranslator {
public:
    MovedQtTexts(const QTranslator* qt, QObject* parent) : QTranslator(parent), qt_(qt) {}
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") == 0)
            return qt_->translate("QFileDialog", source, disambiguation, n);
        return {};
    }

private:
    const QTranslator* qt_;
};

} // namespace

bool LoadQtTranslations(QCoreApplication& app)
{
    auto* qt = new QTranslator(&app);
    if (!qt->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    return QCoreApplication::installTranslator(qt) && QCoreApplication::installTranslator(new MovedQtTexts(qt, &app));
}

EkranixApplication::EkranixApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Ekranix"));
    setDesktopFileName(QStringLiteral("org.ekranix.Ekranix"));
    // The program speaks French: the dates, numbers and sizes its widgets and
    // dialogs show too, whatever the user's locale (before any widget exists,
    // since each takes the default locale when it is made).
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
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
