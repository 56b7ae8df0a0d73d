// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QApplication>

#include <functional>

namespace ekx {

class Dialogs;

// Runs a command and turns its failure into the message box: the one place
// where the errors of commands are shown. Clean-ups have already run on the
// way out (RAII).
void RunCommand(Dialogs& dialogs, const std::function<void()>& command);

// Qt's own texts (dialogs, standard buttons) in French, as the rest of the
// program speaks, whatever the user's locale. False when Qt's French
// translations are not installed: those texts then stay in English.
bool LoadQtTranslations(QCoreApplication& app);

// Application title "Ekranix", Qt's texts in French; a last-resort catch for failures escaping an
// event handler that was not run through RunCommand.
class EkranixApplication : public QApplication {
public:
    EkranixApplication(int& argc, char** argv);
    void setDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Dialogs* dialogs_ = nullptr;
};

} // namespace ekx
