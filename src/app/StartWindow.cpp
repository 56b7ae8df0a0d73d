// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartWindow.h"

#include "annotate/TForm4.h"
#include "app/SignalQuit.h"
#include "core/app/WorkingDir.h"
#include "app/TForm1.h"
#include "capture/TForm3.h"
#include "platform/qt/LinuxServices.h"
#include "resize/TForm2.h"
#include "settings/TForm5.h"

#include <QTimer>

namespace ekx {

int StartWindow(EkranixApplication& app, const Bitmap* picture)
{
    LinuxServices linux;
    auto services = linux.services();
    app.setDialogs(&services.dialogs);

    // Created in this order: the settings window reads its file once the
    // main window exists.
    TForm1 form1(services);
    TForm2 form2(&form1);
    TForm3 form3(&form1);
    TForm4 form4(&form1);
    TForm5 form5(&form1);
    form1.setForms(&form2, &form3, &form4, &form5);

    form1.show();
    if (picture) {
        // Once shown, so that the window manager's frame counts in the fit,
        // as after a capture made from the window.
        QTimer::singleShot(0, &form1, [&form1, picture] {
            form1.Run([&form1, picture] { form1.OpenPicture(*picture); });
        });
    }
    // A signal closes the main window, which ends the program as the user
    // would; nested loops (a dialog that is open) end too.
    const SignalQuit signalQuit([&form1] {
        form1.close();
        QCoreApplication::exit(0);
    });
    const int status = app.exec();
    // A command interrupted by the end may have written after the close.
    DeleteWorkingFiles();
    return status;
}

} // namespace ekx
