#include "app/CommandLine.h"
#include "app/EkranixApplication.h"
#include "app/StartWindow.h"

int main(int argc, char** argv)
{
    // Options: a scripted capture, without the window unless it asks for it.
    if (argc > 1)
        return ekx::RunCommandLine(argc, argv);

    ekx::EkranixApplication app(argc, argv);
    return ekx::StartWindow(app);
}
