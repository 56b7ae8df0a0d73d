// SPDX-License-Identifier: GPL-3.0-or-later
// "Enregistrer la capture": through the save dialog, or automatically under
// numbered names in the burst folder.
#include "app/StatusBar.h"
#include "app/TForm1.h"
#include "app/WorkingDir.h"
#include "core/Bmp.h"
#include "core/FileIO.h"
#include "output/AutoFileName.h"
#include "output/Halftone.h"
#include "output/JpegWriter.h"
#include "output/pngimage.h"
#include "settings/BurstCounter.h"
#include "settings/TForm5.h"

namespace ekx {

namespace {

const char* const kSaveFilter = "Portable Network Graphics (*.png)|*.png|Portable Network Graphics 8 bits(*.png)|*.png|"
                                "jpg (*.jpg)|*.jpg|Windows Bitmap (*.bmp)|*.bmp";

void WritePng(const Bitmap& bitmap, const std::string& path)
{
    TPNGObject png;
    png.Assign(bitmap);
    png.DeflateLevel = 9;
    png.SaveToFile(path);
}

// The 8-bit variant: the backup the working files promise, then a reduced
// copy. The picture itself is never reduced, so no failure can leave it so.
void WritePng8(const Bitmap& picture, const std::string& path)
{
    WriteBmpFile(picture, WorkingDir() + "ekranix1.bmp");
    Bitmap reduced = picture;
    ReduceTo8Bit(reduced);
    WritePng(reduced, path);
}

std::vector<std::uint8_t> PngBytes(const Bitmap& bitmap)
{
    TPNGObject png;
    png.Assign(bitmap);
    png.DeflateLevel = 9;
    return png.SaveToBytes();
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

void TForm1::save_Click()
{
    if (picture_.width() == 0) {
        services_.dialogs.message("Pas de capture à sauvegarder!");
        return;
    }
    statusBar_->setPanelText(3, QString());
    TForm5& settings = *form5_;

    if (settings.mode_rafale->Checked()) {
        ++BurstCounter;
        const std::string folder = settings.BurstFolder;
        const std::string name = settings.nom_fich_rafale->Text().toStdString();
        // PNG and JPEG never replace a file: the first number nobody has,
        // even a file appearing meanwhile, taken once the file is complete.
        auto writeFree = [&](const std::string& ext, const std::vector<std::uint8_t>& bytes) {
            return WriteNumberedFile(folder, name, BurstCounter, ext, {{bytes.data(), bytes.size()}});
        };
        auto confirm = [&](const std::string& path) {
            if (!settings.comfirm_enregistr->Checked())
                services_.dialogs.message("Capture enregistrée sous :\n\r" + path);
        };

        if (settings.format_png_256->isChecked()) {
            const std::string path = writeFree(".png", PngBytes(picture_));
            statusBar_->setPanelText(3, Q("Enr/sous :\n\r" + path));
            confirm(path);
        } else if (settings.Format_png_8->isChecked()) {
            const std::string path = AutoFileName(folder, name, BurstCounter, ".png");
            WritePng8(picture_, path);
            confirm(path);
        } else if (settings.Format_jpg->isChecked()) {
            const int quality = settings.jpg_compression->Position();
            const std::string path = writeFree(".jpg", EncodeJpeg(picture_, quality));
            statusBar_->setPanelText(3, Q("Enr/S:\n\r" + path));
            confirm(path);
        } else if (settings.Format_bmp->isChecked()) {
            const std::string path = AutoFileName(folder, name, BurstCounter, ".bmp");
            WriteBmpFile(picture_, path);
            statusBar_->setPanelText(3, Q("Enr/sous :\n\r" + path));
            confirm(path);
        }
        return;
    }

    saveDialog_.defaultExt = "png";
    saveDialog_.filter = kSaveFilter;
    saveDialog_.filterIndex = 1;
    saveDialog_.overwritePrompt = true;
    if (settings.format_png_256->isChecked())
        saveDialog_.filterIndex = 1;
    if (settings.Format_png_8->isChecked())
        saveDialog_.filterIndex = 2;
    if (settings.Format_jpg->isChecked())
        saveDialog_.filterIndex = 3;
    if (settings.Format_bmp->isChecked())
        saveDialog_.filterIndex = 4;

    const auto choice = services_.dialogs.saveFile(saveDialog_);
    if (choice) {
        saveDialog_.fileName = choice->fileName;
        const std::string& file = choice->fileName;
        switch (choice->filterIndex) {
        case 1:
            WritePng(picture_, file);
            break;
        case 2:
            WritePng8(picture_, file);
            break;
        default:
            if (FileExtension(file) == ".jpg")
                WriteJpegFile(picture_, settings.jpg_compression->Position(), file);
            else
                WriteBmpFile(picture_, file);
            break;
        }
    }
    // After an accept or a cancel alike: the name the dialog holds now.
    statusBar_->setPanelText(3, Q("Enr/S:\n\r" + saveDialog_.fileName));
}

} // namespace ekx
