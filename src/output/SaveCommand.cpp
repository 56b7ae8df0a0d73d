// SPDX-License-Identifier: GPL-3.0-or-later
// "Enregistrer la capture": through the save dialog, or automatically under
// numbered names in the burst folder.
#include "app/StatusBar.h"
#include "app/TForm1.h"
#include "core/app/WorkingDir.h"
#include "core/Bmp.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/output/AutoFileName.h"
#include "core/output/Halftone.h"
#include "core/output/JpegWriter.h"
#include "core/output/pngimage.h"
#include "platform/qt/QtStrings.h"
#include "core/settings/BurstCounter.h"
#include "settings/TForm5.h"

#include <cstdint>
#include <iterator>
#include <vector>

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

std::vector<std::uint8_t> PngBytes(const Bitmap& bitmap)
{
    TPNGObject png;
    png.Assign(bitmap);
    png.DeflateLevel = 9;
    return png.SaveToBytes();
}

// Reduces its own copy of the picture: no failure can leave the picture
// reduced.
void WritePng8(Bitmap reduced, const std::string& path)
{
    ReduceTo8Bit(reduced);
    WritePng(reduced, path);
}

const QString kSaving = QStringLiteral("Enregistrement en cours...");

std::vector<std::uint8_t> JpegBytes(const Bitmap& bitmap, int quality) { return EncodeJpeg(bitmap, quality); }
std::vector<std::uint8_t> PngBytesAt(const Bitmap& bitmap, int) { return PngBytes(bitmap); }
void WritePngAt(const Bitmap& bitmap, int, const std::string& path) { WritePng(bitmap, path); }
void WritePng8At(const Bitmap& bitmap, int, const std::string& path) { WritePng8(bitmap, path); }
void WriteBmpAt(const Bitmap& bitmap, int, const std::string& path) { WriteBmpFile(bitmap, path); }
// The dialog's JPEG and BMP filters write what the name's extension says.
void WriteByExtension(const Bitmap& bitmap, int quality, const std::string& path)
{
    if (FileExtension(path) == ".jpg")
        WriteJpegFile(bitmap, quality, path);
    else
        WriteBmpFile(bitmap, path);
}

// One row per format of the settings, in the dialog's filter order.
struct SaveFormatRow {
    RadioButton* TForm5::*button;
    const char* ext;
    // Burst mode: encoded then written under the first free number (never
    // replacing a file), or, without an encoder, written by burstWrite.
    std::vector<std::uint8_t> (*encode)(const Bitmap&, int quality);
    void (*burstWrite)(const Bitmap&, int quality, const std::string& path);
    const char* burstStatus; // panel 3's text before the path; nullptr: unchanged
    void (*dialogWrite)(const Bitmap&, int quality, const std::string& path);
    bool backup; // the working backup (ekranix1.bmp) first, as the working files promise
};

const SaveFormatRow kSaveFormats[] = {
    {&TForm5::format_png_256, ".png", PngBytesAt, nullptr, "Enr/sous :\n\r", WritePngAt, false},
    {&TForm5::Format_png_8, ".png", nullptr, WritePng8At, nullptr, WritePng8At, true},
    {&TForm5::Format_jpg, ".jpg", JpegBytes, nullptr, "Enr/S:\n\r", WriteByExtension, false},
    {&TForm5::Format_bmp, ".bmp", nullptr, WriteBmpAt, "Enr/sous :\n\r", WriteByExtension, false},
};

// The row of the format chosen in the settings, or nullptr.
const SaveFormatRow* ChosenFormat(const TForm5& settings)
{
    for (const SaveFormatRow& row : kSaveFormats)
        if ((settings.*row.button)->isChecked())
            return &row;
    return nullptr;
}

} // namespace

void TForm1::save_Click()
{
    if (picture().width() == 0) {
        services_.dialogs.message("Pas de capture à sauvegarder!");
        return;
    }
    statusBar_->setPanelText(3, QString());
    if (form5_->mode_rafale->Checked())
        SaveBurst();
    else
        SaveThroughDialog();
}

void TForm1::SaveBurst()
{
    TForm5& settings = *form5_;
    ++BurstCounter;
    const SaveFormatRow* row = ChosenFormat(settings);
    if (!row)
        return;
    const std::string folder = settings.BurstFolder;
    const std::string name = settings.nom_fich_rafale->Text().toStdString();
    const int quality = settings.jpg_compression->Position();
    std::string path;
    if (row->encode) {
        // The encoding and the writing run off the window's thread, on a
        // copy of the picture (the window may paint meanwhile). The first
        // number nobody has, even a file appearing meanwhile, taken once
        // the file is complete.
        std::int32_t counter = BurstCounter;
        // The number reached stays, whether the file was written or not.
        ThenAlways(
            [&] {
                RunInBackground(kSaving, [&, copy = picture()] {
                    const std::vector<std::uint8_t> bytes = row->encode(copy, quality);
                    path = WriteNumberedFile(folder, name, counter, row->ext, {{bytes.data(), bytes.size()}});
                });
            },
            [&] { BurstCounter = counter; });
    } else {
        path = AutoFileName(folder, name, BurstCounter, row->ext);
        if (row->backup)
            WriteBmpFile(picture(), WorkingDir() + "ekranix1.bmp");
        RunInBackground(kSaving, [&, copy = picture()] { row->burstWrite(copy, quality, path); });
    }
    if (row->burstStatus)
        statusBar_->setPanelText(3, Q(row->burstStatus + path));
    if (!settings.comfirm_enregistr->Checked())
        services_.dialogs.message("Capture enregistrée sous :\n\r" + path);
}

void TForm1::SaveThroughDialog()
{
    TForm5& settings = *form5_;
    saveDialog_.defaultExt = "png";
    saveDialog_.filter = kSaveFilter;
    saveDialog_.filterIndex = 1;
    saveDialog_.overwritePrompt = true;
    if (const SaveFormatRow* row = ChosenFormat(settings))
        saveDialog_.filterIndex = static_cast<int>(row - kSaveFormats) + 1;

    if (const auto choice = services_.dialogs.saveFile(saveDialog_)) {
        saveDialog_.fileName = choice->fileName;
        const std::string& file = choice->fileName;
        const int index = choice->filterIndex;
        const bool known = index >= 1 && index <= static_cast<int>(std::size(kSaveFormats));
        const SaveFormatRow* row = known ? &kSaveFormats[index - 1] : nullptr;
        if (row && row->backup)
            WriteBmpFile(picture(), WorkingDir() + "ekranix1.bmp");
        const auto write = row ? row->dialogWrite : WriteByExtension;
        const int quality = settings.jpg_compression->Position();
        RunInBackground(kSaving, [&, copy = picture()] { write(copy, quality, file); });
    }
    // After an accept or a cancel alike: the name the dialog holds now.
    statusBar_->setPanelText(3, Q("Enr/S:\n\r" + saveDialog_.fileName));
}

} // namespace ekx
