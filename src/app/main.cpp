#include "annotate/TForm4.h"
#include "app/EkranixApplication.h"
#include "app/TForm1.h"
#include "capture/TForm3.h"
#include "platform/qt/LinuxServices.h"
#include "resize/TForm2.h"
#include "settings/TForm5.h"

int main(int argc, char** argv)
{
    ekx::EkranixApplication app(argc, argv);
    ekx::LinuxServices linux;
    auto services = linux.services();
    app.setDialogs(&services.dialogs);

    // Created in this order: the settings window reads its file once the
    // main window exists.
    ekx::TForm1 form1(services);
    ekx::TForm2 form2(&form1);
    ekx::TForm3 form3(&form1);
    ekx::TForm4 form4(&form1);
    ekx::TForm5 form5(&form1);
    form1.setForms(&form2, &form3, &form4, &form5);

    form1.show();
    return app.exec();
}
