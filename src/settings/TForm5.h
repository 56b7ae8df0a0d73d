// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Configuration": the options of the program, live in the controls, some
// of them kept in the settings file.
#include "app/Document.h"
#include "app/SecondaryForm.h"
#include "app/controls/Buttons.h"
#include "app/controls/Edit.h"
#include "app/controls/SpinEdit.h"
#include "app/controls/TrackBar.h"
#include "core/platform/Services.h"

#include <QGroupBox>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <string>

namespace ekx {

class StatusBar;

// What the settings window uses of the main window, taken once at its
// creation: its methods reach nothing else of it.
struct SettingsHost {
    Services services;
    StatusBar* status;
    Document* document;                                         // the picture to edit
    QWidget* window;                                            // steps aside with us
    std::function<void(const std::function<void()>&)> run;     // failures to the message box
    std::function<bool()> ending;                               // the program is ending
    static SettingsHost Of(TForm1& main);
};

class TForm5 : public SecondaryForm {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 333, kClientHeight = 459;

    // iniPath: the settings file; empty means SettingsFilePath().
    explicit TForm5(TForm1* main, std::string iniPath = {});

    // The controls, under their own names.
    // Output format and quality.
    RadioButton* format_png_256 = nullptr;
    RadioButton* Format_png_8 = nullptr;
    RadioButton* Format_jpg = nullptr;
    RadioButton* Format_bmp = nullptr;
    TrackBar* jpg_compression = nullptr;
    // Line widths.
    SpinEdit* size_stylet = nullptr;
    SpinEdit* size_surligneur = nullptr;
    QToolButton* PngSpeedButton1 = nullptr;
    // Automatic saving.
    CheckBox* mode_rafale = nullptr;
    CheckBox* comfirm_enregistr = nullptr;
    QPushButton* dossier_rafale = nullptr;
    Edit* nom_fich_rafale = nullptr;
    Label* rep_enregitr = nullptr;
    // The memorised zone.
    CheckBox* memo_aera = nullptr;
    Label* x1 = nullptr;
    Label* x2 = nullptr;
    Label* y1 = nullptr;
    Label* y2 = nullptr;
    QPushButton* Button2 = nullptr;
    // On-the-fly resize (hides QWidget::resize: the window has a fixed size).
    CheckBox* resize = nullptr;
    SpinEdit* largeur_px = nullptr;
    QPushButton* Button1 = nullptr;
    // The languages of the text read ("fra+eng"); empty for the default.
    Edit* langues_texte = nullptr;

    QGroupBox* Group(int index) const { return groups_[index]; }

    // The folder of automatic saving; set with the caption of rep_enregitr.
    std::string BurstFolder;
    const std::string& IniPath() const { return iniPath_; }

    // Handlers.
    void jpg_compressionChange();
    void Button1Click();
    // Writes the settings file, then checks automatic saving; false refuses
    // the close. Throws Error when the file cannot be written.
    bool FormClose();
    void mode_rafaleClick();
    void dossier_rafaleClick();
    void nom_fich_rafaleEnter();
    void memo_aeraClick();
    void Button2Click();
    void resizeMouseUp(Qt::MouseButton button);
    void largeur_pxExit();
    void PngSpeedButton1Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void BuildControls();
    // One group box each, top to bottom.
    void BuildFormatGroup(QGroupBox* g);
    void BuildLineGroup(QGroupBox* g);
    void BuildEditGroup(QGroupBox* g);
    void BuildBurstGroup(QGroupBox* g);
    void BuildZoneGroup(QGroupBox* g);
    void BuildResizeGroup(QGroupBox* g);
    void Connect();
    void FormCreate();
    void FocusNameBox();

    SettingsHost host_;
    std::string iniPath_;
    QGroupBox* groups_[6] = {};
};

} // namespace ekx
