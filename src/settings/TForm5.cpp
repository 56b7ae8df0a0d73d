// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/TForm5.h"

#include "app/StatusBar.h"
#include "app/TForm1.h"
#include "core/app/WorkingDir.h"
#include "core/Bmp.h"
#include "core/FileIO.h"
#include "platform/qt/WindowSystem.h"
#include "core/settings/BurstCounter.h"
#include "core/settings/SettingsFile.h"
#include "core/text/TextLanguages.h"

#include <QCloseEvent>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace ekx {

namespace {

// Builds and runs the settings window: image format, line widths, automatic saving, zone, resizing
// and text languages. The constructor lays the controls out with Row, connects them, then fills
// them from the ini file. Handlers run through the host's run function, and several of them update
// panels of the main window's status bar. Closing leads to closeEvent, which, unless the program
// is ending, has FormClose check the languages, write the options and check automatic saving; a
// false result keeps the window open. The check boxes for automatic saving, the zone and
// on-the-fly resizing are not written to the file.
const char* const kNoName =
    "Vous avez choisi le mode \"Enregistrement automatique\"\n\rVeuillez choisir un nom de fichier";
const char* const kNoFolder =
    "Vous avez choisi le mode \"Enregistrement automatique\"\n\rVeuillez choisir un répertoire d'enregistrement!";

QString U(const char* text) { return QString::fromUtf8(text); }

template <typename W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Controls placed left to right on a row of a group, each as wide as its
// text needs in the desktop's font (or as given), vertically centred.
struct Row {
    QWidget* parent;
    int y;
    // Left edge of the next control; place moves it on by the width and the gap.
    int x = 10;
    QWidget* place(QWidget* w, int width = -1, int height = 22, int gap = 4)
    {
        if (width < 0)
            width = w->sizeHint().width();
        // On y = 24 a label 16 high goes to 24 + 3 = 27. A button 25 high on y = 41 goes to 40,
        // since (22 - 25) / 2 is -1: the division drops the fraction.
        w->setGeometry(x, y + (22 - height) / 2, width, height);
        x += width + gap;
        return w;
    }
    Label* label(const char* text)
    {
        auto* l = new Label(U(text), parent);
        place(l, -1, 16);
        return l;
    }
};

} // namespace

SettingsHost SettingsHost::Of(TForm1& main)
{
    // The lambdas keep main by reference, so a host must not be used once its main window is gone.
    return {main.services_, main.statusBar_, &main.document_, &main,
            [&main](const std::function<void()>& handler) { main.Run(handler); }, [&main] { return main.Ending(); }};
}

// An empty iniPath means the usual settings file. The last three calls depend on their order:
// Connect and FormCreate use the controls that BuildControls makes, and FormCreate comes last so
// that the handlers, such as the one for the jpg caption, are connected before the values are
// loaded.
TForm5::TForm5(TForm1* main, std::string iniPath)
    : SecondaryForm(main, QStringLiteral("Configuration"), kClientWidth, kClientHeight),
      host_(SettingsHost::Of(*main)), iniPath_(iniPath.empty() ? SettingsFilePath() : std::move(iniPath))
{
    setObjectName(QStringLiteral("Form5"));
    setFixedSize(kClientWidth, kClientHeight);
    // A tool window: title and close box only.
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The desktop's font at the 11-pixel height the window was drawn for.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    BuildControls();
    Connect();
    FormCreate();
}

void TForm5::BuildControls()
{
    // The six groups stacked from the top, 322 wide.
    const char* const captions[6] = {"Choix du format ", "Epaisseur des traits  (Pixels) ",
                                     "Edition de la capture  ", "Enregistrement automatique ",
                                     "Mémoriser la derniére sélection", " Redimensionner  "};
    const int heights[6] = {89, 57, 49, 98, 64, 54};
    // Each group starts 2 pixels under the one before: the tops are 4, 95, 154, 205, 305 and 371,
    // and the last group ends at 425. Changing a height moves the groups after it.
    int top = 4;
    for (int i = 0; i < 6; ++i) {
        groups_[i] = new QGroupBox(U(captions[i]), this);
        groups_[i]->setObjectName(QStringLiteral("GroupBox%1").arg(i + 1));
        groups_[i]->setGeometry(5, top, 322, heights[i]);
        top += heights[i] + 2;
    }
    BuildFormatGroup(groups_[0]);
    BuildLineGroup(groups_[1]);
    BuildEditGroup(groups_[2]);
    BuildBurstGroup(groups_[3]);
    BuildZoneGroup(groups_[4]);
    BuildResizeGroup(groups_[5]);

    Button1 = Named(new QPushButton(QStringLiteral("Ok"), this), "Button1");
    Button1->setGeometry(kClientWidth - 6 - 75, kClientHeight - 6 - 25, 75, 25);

    // Left of "Ok", under the groups: the languages of "Copier le texte".
    Row languages{this, kClientHeight - 6 - 25 + 1, 10};
    languages.label("Langues du texte :");
    langues_texte = Named(new Edit(this), "langues_texte");
    // The box fills what is left up to 8 pixels before "Ok", so Button1 must have its geometry by
    // now.
    languages.place(langues_texte, Button1->geometry().left() - 8 - languages.x);
    const std::vector<std::string> installed = InstalledLanguages(LanguageDataFolder());
    // An empty request asks for the default choice, which the placeholder then shows as the
    // meaning of an empty box; if none comes back, "fra+eng" is shown.
    const LanguageChoice byDefault = ChooseLanguages({}, installed, MessagesLocale());
    langues_texte->setPlaceholderText(QString::fromStdString(
        (byDefault.languages.empty() ? std::string("fra+eng") : byDefault.languages) + " (par défaut)"));
    QStringList names;
    for (const std::string& language : installed)
        names << QString::fromStdString(language);
    langues_texte->setToolTip(U("Codes de Tesseract séparés par +, comme fra+eng. Langues installées : ")
                              + (names.isEmpty() ? QStringLiteral("aucune") : names.join(QStringLiteral(", "))));
}

void TForm5::BuildFormatGroup(QGroupBox* g)
{
    format_png_256 = Named(new RadioButton(QStringLiteral("png"), g), "format_png_256");
    Format_png_8 = Named(new RadioButton(QStringLiteral("png 8 bits (maximum 256 couleurs)"), g), "Format_png_8");
    Format_jpg = Named(new RadioButton(U("jpg - Qualité : 100%"), g), "Format_jpg");
    Format_bmp = Named(new RadioButton(QStringLiteral("bmp (Taille du fichier importante!)"), g), "Format_bmp");
    // One row each; the quality bar sits in the "jpg" row, right of it.
    const int rows[] = {17, 34, 51, 68};
    RadioButton* formats[] = {format_png_256, Format_png_8, Format_jpg, Format_bmp};
    // The jpg button is held to 148 so that it ends by 158, just before the quality bar at 160;
    // the others may take up to 300 of the group's 322.
    for (int i = 0; i < 4; ++i)
        formats[i]->setGeometry(10, rows[i], std::min(formats[i]->sizeHint().width(), i == 2 ? 148 : 300), 17);
    format_png_256->SetChecked(true);
    jpg_compression = Named(new TrackBar(g, 1, 100, 100), "jpg_compression");
    jpg_compression->setGeometry(160, 51, 155, 17);
    jpg_compression->setSingleStep(2);
    jpg_compression->setTickInterval(5);
    jpg_compression->setTickPosition(QSlider::TicksAbove);
}

void TForm5::BuildLineGroup(QGroupBox* g)
{
    Row row{g, 24};
    row.label("Fléches et stylet : ");
    size_stylet = Named(new SpinEdit(g, 1, 10, 3), "size_stylet");
    row.place(size_stylet, 42, 22, 16);
    row.label("Surligneur :");
    size_surligneur = Named(new SpinEdit(g, 1, 100, 16), "size_surligneur");
    row.place(size_surligneur, 42);
    size_surligneur->SetMaxLength(2);
}

void TForm5::BuildEditGroup(QGroupBox* g)
{
    Row row{g, 19};
    row.label("Choix du programme d'édition : ");
    PngSpeedButton1 = Named(new QToolButton(g), "PngSpeedButton1");
    PngSpeedButton1->setText(QStringLiteral("?"));
    PngSpeedButton1->setAutoRaise(true);
    row.place(PngSpeedButton1, 22);
}

void TForm5::BuildBurstGroup(QGroupBox* g)
{
    Row first{g, 16};
    mode_rafale = Named(new CheckBox(U("Validé"), g), "mode_rafale");
    first.place(mode_rafale, -1, 17, 8);
    comfirm_enregistr =
        Named(new CheckBox(QStringLiteral("Pas de comfirmation d'enregistrement"), g), "comfirm_enregistr");
    first.place(comfirm_enregistr, std::min(comfirm_enregistr->sizeHint().width(), 312 - first.x), 17);

    Row second{g, 41, 8};
    dossier_rafale = Named(new QPushButton(QStringLiteral("Choix du dossier"), g), "dossier_rafale");
    second.place(dossier_rafale, -1, 25, 8);
    second.label("Nom:");
    nom_fich_rafale = Named(new Edit(g), "nom_fich_rafale");
    auto* suffix = new Label(QStringLiteral("_001..._002"), g);
    // The suffix is made first because the name box takes the width it leaves. With second.x at
    // 180 and a suffix 70 wide, the box gets 314 - 180 - 70 - 4 = 60 and the suffix ends at 314.
    // The box is at least 40 wide.
    second.place(nom_fich_rafale, std::max(40, 314 - second.x - suffix->sizeHint().width() - 4));
    second.place(suffix, -1, 16);

    Row third{g, 70};
    third.label("Répertoire d'enregistrement : ");
    rep_enregitr = Named(new Label(QString(), g), "rep_enregitr");
    rep_enregitr->ElideInMiddle();
    // The label starts empty, so its own size hint is no guide: it gets the rest of the row up to
    // 314, and a longer path is shortened in the middle.
    third.place(rep_enregitr, 314 - third.x, 16);
    QPalette pal = rep_enregitr->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    rep_enregitr->setPalette(pal);
}

void TForm5::BuildZoneGroup(QGroupBox* g)
{
    Row first{g, 16};
    memo_aera = Named(new CheckBox(U("Mémoriser la dernière zone sélectionnée :"), g), "memo_aera");
    first.place(memo_aera, std::min(memo_aera->sizeHint().width(), 300), 17);
    // Disabled at first, with no coordinates shown yet; Button2Click returns it to this state.
    memo_aera->setEnabled(false);
    const char* zoneLabels[] = {"x1=", "x2=", "y3=", "y4="};
    const char* zoneNames[] = {"x1", "x2", "y1", "y2"};
    Label** zone[] = {&x1, &x2, &y1, &y2};
    Row second{g, 37};
    for (int i = 0; i < 4; ++i) {
        second.label(zoneLabels[i]);
        *zone[i] = Named(new Label(QString(), g), zoneNames[i]);
        second.place(*zone[i], 28, 16, 6);
    }
    Button2 = Named(new QPushButton(QStringLiteral("RAZ"), g), "Button2");
    // A Row of its own starting at 266 keeps the button at the right: it ends at 314 whatever the
    // width of the labels before it.
    Row{g, 36, 266}.place(Button2, 48, 25);
}

void TForm5::BuildResizeGroup(QGroupBox* g)
{
    Row row{g, 22};
    resize = Named(new CheckBox(U("Redim. à la volée "), g), "resize");
    row.place(resize, -1, 17, 8);
    largeur_px = Named(new SpinEdit(g, 0, 0, 400), "largeur_px");
    row.place(largeur_px, 60, 22, 6);
    row.label("Pixels de large");
}

void TForm5::Connect()
{
    // Wraps a handler so that it runs inside host_.run. The returned lambda copies this and the
    // member pointer, so it stays valid after Connect returns; it takes no argument, and Qt drops
    // the one that clicked carries.
    auto run = [this](void (TForm5::*handler)()) {
        return [this, handler] { host_.run([this, handler] { (this->*handler)(); }); };
    };
    connect(jpg_compression, &TrackBar::Change, this, run(&TForm5::jpg_compressionChange));
    connect(Button1, &QPushButton::clicked, this, run(&TForm5::Button1Click));
    connect(mode_rafale, &CheckBox::Click, this, run(&TForm5::mode_rafaleClick));
    connect(dossier_rafale, &QPushButton::clicked, this, run(&TForm5::dossier_rafaleClick));
    connect(nom_fich_rafale, &Edit::Enter, this, run(&TForm5::nom_fich_rafaleEnter));
    connect(memo_aera, &CheckBox::Click, this, run(&TForm5::memo_aeraClick));
    connect(Button2, &QPushButton::clicked, this, run(&TForm5::Button2Click));
    connect(resize, &CheckBox::MouseUp, this,
            [this](Qt::MouseButton b) { host_.run([this, b] { resizeMouseUp(b); }); });
    connect(largeur_px, &SpinEdit::Exit, this, run(&TForm5::largeur_pxExit));
    connect(PngSpeedButton1, &QToolButton::clicked, this, run(&TForm5::PngSpeedButton1Click));
}

void TForm5::FormCreate()
{
    // In this order: the last format that reads true is the one checked.
    const StoredOptions o = ReadStoredOptions(IniFile(iniPath_));
    // The same order as in ChosenSaveFormat, so when several flags are set the button left checked
    // is the format that function gives.
    format_png_256->SetChecked(o.png_256);
    Format_jpg->SetChecked(o.jpg);
    Format_bmp->SetChecked(o.bmp);
    Format_png_8->SetChecked(o.png_8);
    jpg_compression->SetPosition(o.jpg_compression);
    size_stylet->SetValue(o.size_stylet);
    size_surligneur->SetValue(o.size_surligneur);
    largeur_px->SetValue(o.largeur_px);
    langues_texte->SetText(QString::fromStdString(o.langues_texte));
}

void TForm5::jpg_compressionChange()
{
    Format_jpg->setText(U("jpg - Qualité :") + QString::number(jpg_compression->Position()) + QStringLiteral(" %"));
}

void TForm5::Button1Click()
{
    // close() sends a close event, so "Ok" goes through the same checks and the same saving as the
    // close box.
    close();
}

void TForm5::showEvent(QShowEvent* e)
{
    // Before the window is mapped. Openbox gives every tool window minimise
    // and maximise buttons whatever the Motif hints say (which other window
    // managers follow); it leaves them out of toolbar windows, which it
    // otherwise treats as tool windows.
    if (!testAttribute(Qt::WA_X11NetWmWindowTypeToolBar) && Windows().managerName() == "Openbox")
        setAttribute(Qt::WA_X11NetWmWindowTypeToolBar);
    SecondaryForm::showEvent(e);
}

void TForm5::closeEvent(QCloseEvent* e)
{
    // FormClose is skipped here: none of its messages can hold up the end of the program, and
    // changes still open in this window are not written.
    if (host_.ending()) {
        e->accept(); // the end of the program is not a close of this window
        return;
    }
    bool accept = false; // stays false when the file could not be written
    host_.run([&] { accept = FormClose(); });
    if (accept)
        e->accept();
    else
        e->ignore();
}

bool TForm5::FormClose()
{
    // Languages that cannot be read keep the window open on them.
    const std::string languages = langues_texte->Text().simplified().remove(QLatin1Char(' ')).toStdString();
    // Spaces are gone by now: " fra + eng " is checked and stored as "fra+eng". An empty box skips
    // the check and is stored as empty.
    if (!languages.empty()) {
        const LanguageChoice choice = ChooseLanguages(languages, InstalledLanguages(LanguageDataFolder()), {});
        if (!choice.error.empty()) {
            std::string message = choice.error;
            message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
            host_.services.dialogs.message(message);
            langues_texte->setFocus();
            return false;
        }
    }
    // The whole file in one write: the old file stays whole if it fails.
    IniFile ini(iniPath_);
    StoredOptions o;
    o.jpg = Format_jpg->Checked();
    o.bmp = Format_bmp->Checked();
    o.png_8 = Format_png_8->Checked();
    o.png_256 = format_png_256->Checked();
    o.jpg_compression = jpg_compression->Position();
    o.size_stylet = size_stylet->Value();
    o.size_surligneur = size_surligneur->Value();
    o.largeur_px = largeur_px->Value();
    o.langues_texte = languages;
    WriteStoredOptions(ini, o);
    ini.UpdateFile();

    // The options are already saved at this point: a missing name or folder only keeps the window
    // open. Both tests run, so one attempt to close can bring up two messages.
    bool canClose = true;
    if (mode_rafale->Checked()) {
        Dialogs& dialogs = host_.services.dialogs;
        if (nom_fich_rafale->Text().isEmpty()) {
            dialogs.message(kNoName);
            canClose = false;
            FocusNameBox();
        }
        if (rep_enregitr->Caption().isEmpty()) {
            dialogs.message(kNoFolder);
            canClose = false;
        }
    }
    return canClose;
}

void TForm5::FocusNameBox()
{
    // The keyboard comes back to this window: when a dialog over it closes,
    // the window manager gives it to the main window instead (openbox passes
    // over tool windows).
    if (isVisible())
        activateWindow();
    // Entered each time the program sends the focus there: also when it
    // already has it, or when an inactive window will give it only later.
    const bool had = nom_fich_rafale->hasFocus();
    nom_fich_rafale->setFocus(Qt::OtherFocusReason);
    // When the focus has just moved here, the Enter signal takes care of the handler; otherwise it
    // is called by hand. A second call does no harm, as it only sets the counter to 0.
    if (had || !nom_fich_rafale->hasFocus())
        nom_fich_rafaleEnter();
}

void TForm5::mode_rafaleClick()
{
    StatusBar* status = host_.status;
    if (mode_rafale->Checked()) {
        // The folder is asked for at once. Cancelling does not undo the mode; FormClose objects
        // later if there is still no folder.
        dossier_rafaleClick();
        FocusNameBox();
        status->setPanelText(2, QStringLiteral("Enr/Auto"));
    } else {
        status->setPanelText(2, QString());
    }
}

void TForm5::dossier_rafaleClick()
{
    std::error_code ec;
    // The error_code form returns false instead of throwing when the path cannot be examined, so
    // such a folder is forgotten as well and not offered as the starting point.
    if (!BurstFolder.empty() && !std::filesystem::is_directory(BurstFolder, ec))
        BurstFolder.clear();
    // The dialog is application-modal: our windows take no input meanwhile.
    const auto folder = host_.services.dialogs.chooseFolder("Choisissez le dossier de sauvegarde", BurstFolder);
    if (!folder)
        return;
    BurstFolder = *folder;
    rep_enregitr->SetCaption(QString::fromStdString(BurstFolder));
}

void TForm5::nom_fich_rafaleEnter()
{
    // Numbering starts again each time the name box is entered, even if the name is then left
    // unchanged. BurstCounter is a global, not a member of this window.
    BurstCounter = 0;
}

void TForm5::memo_aeraClick()
{
    // Panel 1 shows the zone, panel 0 the width and panel 2 automatic saving; each is emptied when
    // its check box is off.
    host_.status->setPanelText(1, memo_aera->Checked() ? QStringLiteral("Capture la même zone") : QString());
}

void TForm5::Button2Click()
{
    for (Label* l : {x1, x2, y1, y2})
        l->SetCaption(QString());
    memo_aera->SetChecked(false);
    memo_aera->setEnabled(false);
}

void TForm5::resizeMouseUp(Qt::MouseButton)
{
    // The button that was released makes no difference. The panel gets its 100 pixels here;
    // largeur_pxExit only renews the text.
    StatusBar* status = host_.status;
    status->setPanelWidth(0, 100);
    status->setPanelText(0, resize->Checked() ? QStringLiteral(" Largeur =") + largeur_px->Text() + QStringLiteral(" px")
                                               : QString());
}

void TForm5::largeur_pxExit()
{
    host_.status->setPanelText(
        0, resize->Checked() ? QStringLiteral("Largeur =") + largeur_px->Text() + QStringLiteral(" px") : QString());
}

void TForm5::PngSpeedButton1Click()
{
    const Bitmap& picture = host_.document->picture();
    Services& services = host_.services;
    if (picture.empty()) {
        services.dialogs.message("Il n'y a pas de capture à editer");
        return;
    }
    const std::string path = WorkingDir() + "ekranix.bmp";
    WriteBmpFile(picture, path);
    // Tested before the windows are minimised, so a picture that did not reach the disk leaves
    // them as they are.
    if (!FileExists(path))
        return;
    // The whole application steps aside for the chooser and the editor.
    for (QWidget* w : {host_.window, static_cast<QWidget*>(this)})
        if (w->isVisible())
            w->showMinimized();
    const std::string type = "image/bmp";
    auto choice = services.dialogs.chooseApplication(type, services.shell.applicationsFor(type));
    if (!choice)
        return;
    // Any program picked by its path becomes an application of the desktop.
    if (choice->desktopId.empty()) {
        // Without an id, name holds the path of a program; with both empty there is nothing to
        // open.
        if (choice->name.empty())
            return;
        // From here on choice holds the new desktop entry, whose desktopId both calls below need.
        choice = services.shell.addApplication(choice->name, type);
    }
    services.shell.setDefaultBmpApplication(choice->desktopId);
    // The chosen program itself, even where a list of the desktop's own
    // keeps another default for BMP files.
    services.shell.openFileWith(choice->desktopId, path);
}

} // namespace ekx
