// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-offs of the picture to other programs: the default program for BMP
// files, and the mail client with the picture attached.
#include "app/TForm1.h"
#include "core/app/WorkingDir.h"
#include "core/Bmp.h"
#include "core/FileIO.h"
#include "core/output/Halftone.h"
#include "core/output/JpegWriter.h"
#include "output/SendMailByMapi.h"
#include "core/output/pngimage.h"
#include "settings/TForm5.h"

#include <QApplication>
#include <QPointer>

#include <vector>

namespace ekx {

namespace {

// The application steps aside while another program has the picture.
std::vector<QPointer<QWidget>> MinimizeApplication()
{
    std::vector<QPointer<QWidget>> minimized;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (!w->isVisible() || w->isMinimized() || type == Qt::Popup || type == Qt::ToolTip)
            continue;
        w->showMinimized();
        minimized.emplace_back(w);
    }
    return minimized;
}

// Brings back the windows minimised above, on every way out.
class MinimizedApplication {
public:
    MinimizedApplication() : windows_(MinimizeApplication()) {}
    ~MinimizedApplication()
    {
        for (const auto& w : windows_)
            if (w)
                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    }
    MinimizedApplication(const MinimizedApplication&) = delete;
    MinimizedApplication& operator=(const MinimizedApplication&) = delete;

private:
    std::vector<QPointer<QWidget>> windows_;
};

void WritePngFile(const Bitmap& bitmap, const std::string& path)
{
    TPNGObject png;
    png.Assign(bitmap);
    png.DeflateLevel = 9;
    png.SaveToFile(path);
}

} // namespace

void TForm1::appli_externClick()
{
    if (picture().empty()) {
        services_.dialogs.message("Il n'y a pas de capture à expédier");
        return;
    }
    const std::string path = WorkingDir() + "ekranix.bmp";
    WriteBmpFile(picture(), path);
    if (!FileExists(path))
        return;
    // Stays minimised: the user comes back once done with the other program.
    MinimizeApplication();
    services_.shell.openFile(path);
}

void TForm1::mailClick()
{
    if (picture().empty()) {
        services_.dialogs.message("Il n'y a pas de capture à expédier");
        return;
    }
    // Restored after the hand-off, and also when a file cannot be written or
    // no format is selected: a minimised window would otherwise look lost.
    MinimizedApplication minimized;
    const TForm5& settings = *form5_;
    const std::string dir = WorkingDir();
    std::string path;
    if (settings.format_png_256->isChecked()) {
        path = dir + "ekranix.png";
        WritePngFile(picture(), path);
    } else if (settings.Format_png_8->isChecked()) {
        // A reduced copy: the picture keeps its colours.
        Bitmap reduced = picture();
        ReduceTo8Bit(reduced);
        path = dir + "ekranix.png";
        WritePngFile(reduced, path);
    } else if (settings.Format_jpg->isChecked()) {
        path = dir + "ekranix.jpg";
        WriteJpegFile(picture(), settings.jpg_compression->Position(), path);
    } else if (settings.Format_bmp->isChecked()) {
        path = dir + "ekranix1.bmp";
        WriteBmpFile(picture(), path);
    } else {
        return;
    }
    SendMailByMapi(this, {"attachment0=" + path}, services_);
}

} // namespace ekx
