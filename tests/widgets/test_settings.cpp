// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StatusBar.h"
#include "core/Bmp.h"
#include "core/FileIO.h"
#include "core/settings/BurstCounter.h"
#include "support/MainWindowFixture.h"

#include <QGroupBox>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace ekx;
using namespace ekx::testing;

namespace {

// Remembers what the folder chooser was asked.
class FolderDialogs : public ScriptedDialogs {
public:
    // Title and start folder of each request, in the order of the calls. The entry is made before
    // the scripted answer is fetched, so a cancelled chooser leaves its entry as well.
    std::vector<std::pair<std::string, std::string>> folderRequests;
    // The list offered at each opening of the program chooser. An empty vector therefore shows
    // that the chooser was not opened.
    std::vector<std::vector<ApplicationChoice>> offers;
    std::optional<std::string> chooseFolder(const std::string& title, const std::string& start) override
    {
        folderRequests.push_back({title, start});
        return ScriptedDialogs::chooseFolder(title, start);
    }
    std::optional<ApplicationChoice> chooseApplication(const std::string& type,
                                                       const std::vector<ApplicationChoice>& offered) override
    {
        offers.push_back(offered);
        return ScriptedDialogs::chooseApplication(type, offered);
    }
};

// The main window over the doubles, and the settings window over a
// settings file of the test's own.
class Settings : public ::testing::Test {
protected:
    // The main window comes first because the settings window is built with a pointer to it;
    // setForms then gives the main window its pointer back. XDG_CONFIG_HOME points to a temporary
    // directory before either window exists, so what is looked up through it stays apart from the
    // real configuration.
    void SetUp() override
    {
        TestApp();
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        // The dialogs are the fixture's own recorder and not the one inside fakes, so answers for
        // these windows have to be queued on the member dialogs.
        form1 = std::make_unique<TForm1>(Services{fakes.screen, dialogs, fakes.pause, fakes.shell, fakes.clipboard});
        form5 = std::make_unique<TForm5>(form1.get(), ini);
        form1->setForms(nullptr, nullptr, nullptr, form5.get());
    }
    // The settings window goes first, the reverse of SetUp, since it was given a raw pointer to
    // the main window.
    void TearDown() override
    {
        form5.reset();
        form1.reset();
    }
    // A new settings window reading the file as it stands.
    void Reopen(const std::string& text)
    {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the constructor below reads it. Binary mode keeps line ends such as \r\n as the
        // test wrote them.
        std::ofstream(ini, std::ios::binary) << text;
        // The new window is built before the assignment destroys the old one. setForms has to
        // follow, as the main window was given the pointer of the old one.
        form5 = std::make_unique<TForm5>(form1.get(), ini);
        form1->setForms(nullptr, nullptr, nullptr, form5.get());
    }
    // Focus and mouse tests need an active window, hence the wait. A failed ASSERT leaves this
    // helper only: the failure is recorded, and the calling test goes on.
    void ShowBoth()
    {
        form1->show();
        form5->show();
        form5->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form5.get()));
    }
    // Texts of the messages shown so far, oldest first. They add up over a test, so a test clears
    // dialogs.messages before it checks a later step.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        for (const auto& m : dialogs.messages)
            out.push_back(m.text);
        return out;
    }

    // Members are built from top to bottom and destroyed from bottom to top. The directories,
    // fakes and dialogs stand above the windows so that they outlive them, and files stands above
    // ini because the path is made from it.
    PrivateRuntimeDir runtime;
    TempDir config, files;
    const std::string ini = files / "Ekranix.ini";
    FakeServices fakes;
    FolderDialogs dialogs;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm5> form5;
};

// Compared as a whole, including the \n\r in this order, so a change of wording in the window must
// be repeated here.
const char* const kNoName =
    "Vous avez choisi le mode \"Enregistrement automatique\"\n\rVeuillez choisir un nom de fichier";
// Shares its first line with kNoName. When both the name and the folder are missing, both texts
// are shown, this one second.
const char* const kNoFolder =
    "Vous avez choisi le mode \"Enregistrement automatique\"\n\rVeuillez choisir un répertoire d'enregistrement!";

} // namespace

// No file exists at the path of ini here, so the values checked are those the window takes when it
// finds nothing to read.
TEST_F(Settings, IsLaidOutAsDesignedWithItsStartValues)
{
    EXPECT_EQ(form5->windowTitle(), QStringLiteral("Configuration"));
    EXPECT_EQ(form5->size(), QSize(333, 459));
    EXPECT_TRUE(form5->windowFlags() & Qt::Tool);
    EXPECT_TRUE(form5->windowFlags() & Qt::WindowStaysOnTopHint);
    // Captions are compared exactly, with their doubled and trailing spaces.
    const struct {
        const char* caption;
        int height;
    } groups[] = {{"Choix du format ", 89},          {"Epaisseur des traits  (Pixels) ", 57},
                  {"Edition de la capture  ", 49},    {"Enregistrement automatique ", 98},
                  {"Mémoriser la derniére sélection", 64}, {" Redimensionner  ", 54}};
    // Lower edge of the group before. The strict comparison below makes a group start under the
    // one before it, and after the loop the value is the lower edge of the last group, which the
    // Ok button must clear.
    int bottom = 0;
    for (int i = 0; i < 6; ++i) {
        QGroupBox* g = form5->Group(i);
        EXPECT_EQ(g->title(), QString::fromUtf8(groups[i].caption));
        EXPECT_EQ(g->geometry().left(), 5);
        EXPECT_EQ(g->width(), 322);
        EXPECT_EQ(g->height(), groups[i].height);
        EXPECT_GT(g->geometry().top(), bottom) << "stacked in order";
        bottom = g->geometry().bottom();
        // No control overlaps another or leaves its group.
        const auto children = g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // Only direct children are taken: their geometry counts from the group's corner, while
        // that of deeper widgets would count from another parent and could not be compared.
        for (QWidget* a : children) {
            EXPECT_TRUE(QRect(QPoint(0, 0), g->size()).contains(a->geometry())) << a->objectName().toStdString();
            for (QWidget* b : children) {
                // A rectangle intersects itself, so a widget is not compared with itself.
                if (a == b)
                    continue;
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << a->objectName().toStdString() << " over " << b->objectName().toStdString() << " "
                    << a->metaObject()->className();
            }
        }
    }
    const QRect ok = form5->Button1->geometry();
    EXPECT_EQ(form5->Button1->text(), QStringLiteral("Ok"));
    EXPECT_EQ(ok.size(), QSize(75, 25));
    EXPECT_GT(ok.top(), bottom);
    EXPECT_LE(ok.bottom(), 459);
    // Right-aligned with the groups, give or take: a group at 5 with width 322 has right() = 326,
    // so the button has to reach at least 324.
    EXPECT_GE(ok.right(), form5->Group(5)->geometry().right() - 2);

    EXPECT_TRUE(form5->format_png_256->isChecked());
    // At 100 the caption is written ": 100%", while other values give the form ":75 %", as the
    // table of the next test shows.
    EXPECT_EQ(form5->Format_jpg->text(), QStringLiteral("jpg - Qualité : 100%"));
    EXPECT_EQ(form5->Format_png_8->text(), QStringLiteral("png 8 bits (maximum 256 couleurs)"));
    EXPECT_EQ(form5->jpg_compression->Position(), 100);
    EXPECT_EQ(form5->jpg_compression->minimum(), 1);
    EXPECT_EQ(form5->jpg_compression->singleStep(), 2);
    EXPECT_EQ(form5->jpg_compression->tickInterval(), 5);
    EXPECT_EQ(form5->jpg_compression->tickPosition(), QSlider::TicksAbove);
    EXPECT_EQ(form5->size_stylet->Text(), QStringLiteral("3"));
    EXPECT_EQ(form5->size_stylet->MaxValue(), 10);
    EXPECT_EQ(form5->size_surligneur->Value(), 16);
    EXPECT_EQ(form5->largeur_px->Value(), 400);
    EXPECT_FALSE(form5->memo_aera->isEnabled());
    EXPECT_FALSE(form5->mode_rafale->Checked());
    EXPECT_TRUE(form5->rep_enregitr->Caption().isEmpty());
    EXPECT_TRUE(form5->BurstFolder.empty());
    EXPECT_FALSE(std::filesystem::exists(ini)) << "reading creates nothing";
}

// Each row becomes the complete file and is read by a new window. A key that a row leaves out must
// show its start value, so one row tests its own keys and the defaults of the others.
TEST_F(Settings, ReadsTheFileIntoItsControls)
{
    const struct {
        const char* text;
        // With no format key the 256-colour png button is checked, and with all four at 0 none is.
        // When several are 1, bmp wins over png_256 and png_8 wins over jpg.
        const char* format; // object name of the checked button, "" for none
        int quality;
        const char* jpgCaption;
        // The pen and highlighter sizes and the quality are brought into range: 0 becomes 1,
        // size_stylet=25 becomes 10, size_surligneur=500 becomes 100 and a quality of 250 becomes
        // 100. The width is not limited, so -20 stays. Hexadecimal is read in two spellings: 0x4B
        // gives 75 and $10 gives 16.
        int stylet, surligneur, largeur;
    } cases[] = {
        {"[Options]\njpg_compression=75\n", "format_png_256", 75, "jpg - Qualité :75 %", 3, 16, 400},
        {"[Options]\njpg_compression=0\n", "format_png_256", 1, "jpg - Qualité :1 %", 3, 16, 400},
        {"[Options]\njpg_compression=250\n", "format_png_256", 100, "jpg - Qualité : 100%", 3, 16, 400},
        {"[options]\njpg_compression=0x4B\n", "format_png_256", 75, "jpg - Qualité :75 %", 3, 16, 400},
        {"[Options]\nsize_stylet=0\nsize_surligneur=500\nlargeur_px=-20\n", "format_png_256", 100,
         "jpg - Qualité : 100%", 1, 100, -20},
        {"[Options]\nsize_stylet=25\n", "format_png_256", 100, "jpg - Qualité : 100%", 10, 16, 400},
        {"[Options]\npng_256=1\nbmp=1\n", "Format_bmp", 100, "jpg - Qualité : 100%", 3, 16, 400},
        {"[Options]\njpg=1\n", "Format_jpg", 100, "jpg - Qualité : 100%", 3, 16, 400},
        {"[Options]\npng_8=1\njpg=1\n", "Format_png_8", 100, "jpg - Qualité : 100%", 3, 16, 400},
        {"[Options]\npng_256=0\njpg=0\nbmp=0\npng_8=0\n", "", 100, "jpg - Qualité : 100%", 3, 16, 400},
        {"\xEF\xBB\xBF[OPTIONS]\r\nJPG=1\r\nLargeur_PX=$10", "Format_jpg", 100, "jpg - Qualité : 100%", 3, 16, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Writing truncates the file, so nothing of the row before is left in it.
        Reopen(c.text);
        // Names are appended, not assigned: two checked buttons would give a joined name that
        // matches no row, and none gives the empty string.
        QString checked;
        for (RadioButton* r : {form5->format_png_256, form5->Format_png_8, form5->Format_jpg, form5->Format_bmp})
            if (r->isChecked())
                checked += r->objectName();
        EXPECT_EQ(checked, QString::fromLatin1(c.format));
        EXPECT_EQ(form5->jpg_compression->Position(), c.quality);
        EXPECT_EQ(form5->Format_jpg->text(), QString::fromUtf8(c.jpgCaption));
        EXPECT_EQ(form5->size_stylet->Value(), c.stylet);
        EXPECT_EQ(form5->size_surligneur->Value(), c.surligneur);
        EXPECT_EQ(form5->largeur_px->Value(), c.largeur);
    }
}

// Both ways out are tried, the Ok button and close(), and both write the complete set of keys, not
// just the changed ones.
TEST_F(Settings, EveryCloseWritesTheFile)
{
    ShowBoth();
    QTest::mouseClick(form5->Button1, Qt::LeftButton);
    EXPECT_FALSE(form5->isVisible());
    // The comparison of the whole text fixes the order of the keys and the plain \n line ends. No
    // langues_texte line appears, because no language was chosen.
    EXPECT_EQ(Slurp(ini), "[Options]\njpg=0\nbmp=0\npng_8=0\npng_256=1\njpg_compression=100\nsize_stylet=3\n"
                          "size_surligneur=16\nlargeur_px=400\n");

    // Closing hides the window but keeps the object, so it can be shown again with its values and
    // written a second time.
    form5->show();
    form5->Format_bmp->SetChecked(true);
    form5->jpg_compression->SetPosition(42);
    // Text that is not a number ends up as 1 in the file, whereas the negative width set next is
    // written unchanged.
    form5->size_surligneur->SetText(QStringLiteral("x"));
    form5->largeur_px->SetText(QStringLiteral("-7"));
    form5->close();
    EXPECT_EQ(Slurp(ini), "[Options]\njpg=0\nbmp=1\npng_8=0\npng_256=0\njpg_compression=42\nsize_stylet=3\n"
                          "size_surligneur=1\nlargeur_px=-7\n");
    EXPECT_TRUE(Messages().empty());
}

// Follows automatic saving through its states: switched on with nothing filled in, with a name
// alone, with name and folder, and switched off again. The window may close only in the last two.
TEST_F(Settings, CloseCheckOfAutomaticSaving)
{
    ShowBoth();
    // A value other than 0, so that the 0 expected below proves a reset.
    BurstCounter = 7;
    // Checking the box opens the folder chooser at once. Cancelling it does not undo the check:
    // panel 2 of the status bar shows the mode although there is no folder yet.
    form5->mode_rafale->SetChecked(true); // the folder chooser is cancelled
    ASSERT_EQ(dialogs.folderRequests.size(), 1u);
    // The start folder is empty because none has been chosen before.
    EXPECT_EQ(dialogs.folderRequests[0], std::make_pair(std::string("Choisissez le dossier de sauvegarde"), std::string()));
    EXPECT_EQ(StatusBar1(*form1)->panelText(2), QStringLiteral("Enr/Auto"));
    EXPECT_TRUE(form5->BurstFolder.empty());
    EXPECT_EQ(BurstCounter, 0);

    // Set again so that this reset can be told from the first one: the refused close ends with the
    // focus in the name box and the counter at 0.
    BurstCounter = 7;
    form5->close();
    // The check does not stop at the first thing missing: one close reports the name and then the
    // folder.
    EXPECT_EQ(Messages(), (std::vector<std::string>{kNoName, kNoFolder}));
    EXPECT_TRUE(form5->isVisible()) << "the close is refused";
    EXPECT_TRUE(form5->nom_fich_rafale->hasFocus());
    EXPECT_EQ(BurstCounter, 0);
    EXPECT_TRUE(FileExists(ini)) << "written before the check";

    // A name alone still lacks the folder.
    dialogs.messages.clear();
    form5->nom_fich_rafale->SetText(QStringLiteral("cap"));
    form5->close();
    EXPECT_EQ(Messages(), (std::vector<std::string>{kNoFolder}));
    EXPECT_TRUE(form5->isVisible());

    dialogs.messages.clear();
    // One queued answer serves one opening of the chooser; with the queue empty the chooser counts
    // as cancelled.
    dialogs.folderAnswers.push_back(files.path());
    // The button sets the folder in three places: BurstFolder, the label and the label's tooltip.
    QTest::mouseClick(form5->dossier_rafale, Qt::LeftButton);
    EXPECT_EQ(form5->BurstFolder, files.path());
    EXPECT_EQ(form5->rep_enregitr->Caption(), QString::fromStdString(files.path()));
    EXPECT_EQ(form5->rep_enregitr->toolTip(), QString::fromStdString(files.path())) << "the whole path, for a long one";
    form5->close();
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(form5->isVisible());

    // Switching off clears the panel text but leaves the folder, so it need not be chosen again.
    form5->mode_rafale->SetChecked(false);
    EXPECT_TRUE(StatusBar1(*form1)->panelText(2).isEmpty());
    EXPECT_EQ(form5->BurstFolder, files.path()) << "kept when switched off";
}

// The counter restarts when the focus comes into the name box, not when
// the window is merely activated again with the focus still there: saves
// would otherwise start over at _001 and replace the earlier files.
TEST_F(Settings, NameBoxRestartsTheCounterOnlyWhenEntered)
{
    ShowBoth();
    // Any value but 0 would do: a restart shows as 0.
    BurstCounter = 4;
    QTest::mouseClick(form5->nom_fich_rafale, Qt::LeftButton);
    ASSERT_TRUE(form5->nom_fich_rafale->hasFocus());
    EXPECT_EQ(BurstCounter, 0) << "entered by a click";

    // Another program's window comes forward, then ours again.
    QWidget other;
    other.show();
    BurstCounter = 4;
    // Two rounds, so that a repeated loss and return of the activation is covered too. On each
    // return Qt sends a focus-in event to the box that had the focus, and this event must not
    // count as entering it.
    for (int i = 0; i < 2; ++i) {
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        // Without a real loss of activation there would be no new focus event, and the counter
        // would stay at 4 for the wrong reason.
        ASSERT_FALSE(form5->isActiveWindow());
        form5->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form5.get()));
    }
    EXPECT_TRUE(form5->nom_fich_rafale->hasFocus());
    EXPECT_EQ(BurstCounter, 4) << "the window activated again";

    // The focus has to leave the box before it can enter again. The folder button comes just
    // before the box in the tab order, so a single Tab leads there; the counter still holds 4 at
    // this point.
    form5->dossier_rafale->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(form5->dossier_rafale->hasFocus());
    QTest::keyClick(form5->dossier_rafale, Qt::Key_Tab);
    ASSERT_TRUE(form5->nom_fich_rafale->hasFocus());
    EXPECT_EQ(BurstCounter, 0) << "entered with Tab";
}

TEST_F(Settings, AVanishedFolderIsForgottenBeforeTheChooserOpens)
{
    const std::string gone = files / "gone";
    std::filesystem::create_directory(gone);
    // One answer for three clicks: the first chooses the folder, the other two are cancelled.
    dialogs.folderAnswers.push_back(gone);
    // The handler is called directly, so the windows need not be shown.
    form5->dossier_rafaleClick();
    form5->dossier_rafaleClick(); // cancelled: starts from the folder
    std::filesystem::remove(gone);
    form5->dossier_rafaleClick(); // cancelled again
    ASSERT_EQ(dialogs.folderRequests.size(), 3u);
    // The second request starts from the chosen folder. Before the third, the folder is found
    // missing and BurstFolder is emptied, so the request starts from nothing and the cancel does
    // not bring the path back.
    EXPECT_EQ(dialogs.folderRequests[1].second, gone);
    EXPECT_EQ(dialogs.folderRequests[2].second, "");
    EXPECT_TRUE(form5->BurstFolder.empty());
    EXPECT_EQ(form5->rep_enregitr->Caption(), QString::fromStdString(gone)) << "the label keeps the old path";

    // Checking the box opens the chooser once more, and with no answer left it is cancelled.
    form5->mode_rafale->SetChecked(true);
    form5->nom_fich_rafale->SetText(QStringLiteral("cap"));
    dialogs.messages.clear();
    // FormClose gives the verdict without closing: true lets the window close. The label still
    // holds a path, so no folder is reported missing.
    EXPECT_TRUE(form5->FormClose()) << "the check looks at the label only";
}

TEST_F(Settings, ZoneResetAndStatusTexts)
{
    ShowBoth();
    // The box starts disabled and has to be enabled before it can be checked. Checking it sets the
    // text of panel 1; Button2 then takes back the check, the enabled state, the four labels and
    // that text.
    form5->memo_aera->setEnabled(true);
    form5->memo_aera->SetChecked(true);
    for (Label* l : {form5->x1, form5->x2, form5->y1, form5->y2})
        l->SetCaption(QStringLiteral("12"));
    EXPECT_EQ(StatusBar1(*form1)->panelText(1), QStringLiteral("Capture la même zone"));
    QTest::mouseClick(form5->Button2, Qt::LeftButton);
    EXPECT_TRUE(StatusBar1(*form1)->panelText(1).isEmpty());
    EXPECT_FALSE(form5->memo_aera->Checked());
    EXPECT_FALSE(form5->memo_aera->isEnabled());
    for (Label* l : {form5->x1, form5->x2, form5->y1, form5->y2})
        EXPECT_TRUE(l->Caption().isEmpty());

    // The resize box: any release sets panel 0 with its width.
    StatusBar* status = StatusBar1(*form1);
    CheckBox* box = form5->resize;
    // Near the left edge at half height, where the check mark is. The middle of a wide box could
    // lie beyond its text, where a click may not toggle it.
    const QPoint onBox(8, box->height() / 2);
    status->setPanelText(0, QStringLiteral("old"));
    // A right click does not toggle the box, yet its release refreshes panel 0: the width becomes
    // 100 and, as the box is unchecked, "old" is cleared.
    QTest::mouseClick(box, Qt::RightButton, {}, onBox);
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(status->panelWidth(0), 100);
    EXPECT_TRUE(status->panelText(0).isEmpty());
    // The left click checks the box, and the text shows the start width of 400 with a leading
    // space.
    QTest::mouseClick(box, Qt::LeftButton, {}, onBox);
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(status->panelText(0), QStringLiteral(" Largeur =400 px"));
    QTest::mouseClick(box, Qt::RightButton, {}, onBox);
    EXPECT_EQ(status->panelText(0), QStringLiteral(" Largeur =400 px"));

    // Leaving the width field: its text as typed, no leading space, width kept.
    status->setPanelWidth(0, 78);
    // The field must have the focus first, or moving it away would send no focus-out event. The
    // panel width was set to 78, unlike the 100 of a click, to show that leaving the field does
    // not touch it.
    form5->largeur_px->setFocus();
    form5->largeur_px->SetText(QString());
    // Leading zeros tell the typed text from its value: a number would show as 12.
    QTest::keyClicks(form5->largeur_px, "0012");
    form5->nom_fich_rafale->setFocus();
    EXPECT_EQ(status->panelText(0), QStringLiteral("Largeur =0012 px"));
    EXPECT_EQ(status->panelWidth(0), 78);
    // With the box unchecked, leaving the field empties the panel instead of writing the width.
    box->SetChecked(false);
    form5->largeur_px->setFocus();
    form5->nom_fich_rafale->setFocus();
    EXPECT_TRUE(status->panelText(0).isEmpty());
}

TEST_F(Settings, EditingProgramChooser)
{
    // One installed program, which the chooser is expected to offer.
    fakes.shell.applications = {{"viewer.desktop", "Viewer", ""}};
    // With no picture a message is shown and the chooser stays closed.
    form5->PngSpeedButton1Click();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Il n'y a pas de capture à editer"});
    EXPECT_TRUE(dialogs.offers.empty());

    Bitmap picture(20, 10);
    picture.fill(RGB(1, 2, 3));
    form1->SetPicture(picture);
    // The working file inside the private runtime directory. After the cancelled click it holds
    // the picture, while the default program is untouched and nothing is opened.
    const std::string bmp = runtime.workingFile("ekranix.bmp");
    form5->PngSpeedButton1Click(); // cancelled: nothing changes
    EXPECT_EQ(LoadBmpFile(bmp), picture);
    ASSERT_EQ(dialogs.offers.size(), 1u);
    EXPECT_EQ(dialogs.offers[0].size(), 1u);
    EXPECT_EQ(fakes.shell.applicationTypes, std::vector<std::string>{"image/bmp"});
    EXPECT_TRUE(fakes.shell.defaultBmpApps.empty());
    EXPECT_TRUE(fakes.shell.opened.empty());

    // Two kinds of answer, one for each click below. The first carries the id of an installed
    // program, which becomes the default as it is. The second has an empty id and a path: that
    // program is first added to the shell, and the id this gives, custom-1.desktop, becomes the
    // default.
    dialogs.applicationAnswers.push_back(ApplicationChoice{"viewer.desktop", "Viewer", ""});
    dialogs.applicationAnswers.push_back(ApplicationChoice{"", "/opt/paint/bin/paint", ""});
    form5->PngSpeedButton1Click();
    form5->PngSpeedButton1Click();
    EXPECT_EQ(fakes.shell.addedPrograms, std::vector<std::string>{"/opt/paint/bin/paint"});
    EXPECT_EQ(fakes.shell.defaultBmpApps, (std::vector<std::string>{"viewer.desktop", "custom-1.desktop"}));
    EXPECT_EQ(fakes.shell.opened, (std::vector<std::string>{bmp, bmp}));
    // Opened with the program chosen, not whatever the desktop takes as default.
    using Opened = std::pair<std::string, std::string>;
    EXPECT_EQ(fakes.shell.openedWith, (std::vector<Opened>{{"viewer.desktop", bmp}, {"custom-1.desktop", bmp}}));
}

TEST_F(Settings, AFileThatCannotBeWrittenKeepsTheWindowOpen)
{
    // File names on common Linux file systems hold up to 255 bytes. The name itself fits with 250,
    // but one made longer by more than five bytes does not, so the write fails whatever rights the
    // user has.
    const std::string path = files / std::string(250, 'e'); // its temporary name is too long
    std::ofstream(path) << "[Options]\nbmp=1\n";
    form5 = std::make_unique<TForm5>(form1.get(), path);
    ShowBoth();
    EXPECT_TRUE(form5->Format_bmp->isChecked());
    // A change is needed so that the last check means something: the file must still say bmp=1
    // although the window now says png.
    form5->format_png_256->SetChecked(true);
    QTest::mouseClick(form5->Button1, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The message has to name the file that could not be written.
    EXPECT_NE(dialogs.messages[0].text.find(path), std::string::npos) << dialogs.messages[0].text;
    EXPECT_TRUE(form5->isVisible());
    EXPECT_EQ(Slurp(path), "[Options]\nbmp=1\n");
}

// The languages of the text read: under the groups left of "Ok", kept in
// the file only once chosen, and refused by name when not installed.
TEST_F(Settings, TextLanguages)
{
    // Field, button and groups are measured from the window's corner, so their rectangles can be
    // compared directly.
    const QRect field = form5->langues_texte->geometry();
    const QRect ok = form5->Button1->geometry();
    EXPECT_GT(field.top(), form5->Group(5)->geometry().bottom());
    EXPECT_LT(field.right(), ok.left());
    EXPECT_GE(field.width(), 60);
    EXPECT_TRUE(QRect(QPoint(0, 0), form5->size()).contains(field));
    // Only labels lying directly on the window: those inside the groups count their position from
    // the group.
    for (auto* label : form5->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        EXPECT_FALSE(label->geometry().intersects(field)) << label->text().toStdString();
        EXPECT_LT(label->geometry().right(), field.left());
    }
    EXPECT_TRUE(form5->langues_texte->text().isEmpty());
    EXPECT_TRUE(form5->langues_texte->placeholderText().contains(QStringLiteral("par défaut")));

    // What a close writes with the start values and no language chosen.
    const std::string plain = "[Options]\njpg=0\nbmp=0\npng_8=0\npng_256=1\njpg_compression=100\nsize_stylet=3\n"
                              "size_surligneur=16\nlargeur_px=400\n";
    // The rows run in order on one window and one file, and each builds on the row before. The
    // refused "xyz" and "eng+qqq" therefore leave the "eng" already stored. Spaces are dropped, so
    // " fra + eng " is stored as fra+eng. An empty field writes no key in the first row, but an
    // empty key in the last, once a language has been stored.
    const struct {
        const char* typed;
        bool closes;
        std::string file; // after the close
    } cases[] = {
        {"", true, plain},
        {" fra + eng ", true, plain + "langues_texte=fra+eng\n"},
        {"eng", true, plain + "langues_texte=eng\n"},
        {"xyz", false, plain + "langues_texte=eng\n"},
        {"eng+qqq", false, plain + "langues_texte=eng\n"},
        {"", true, plain + "langues_texte=\n"},
    };
    ShowBoth();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.messages.clear();
        // A row that closed the window left it hidden; after a refused close this changes nothing.
        form5->show();
        form5->langues_texte->SetText(QString::fromUtf8(c.typed));
        form5->close();
        EXPECT_EQ(!form5->isVisible(), c.closes);
        EXPECT_EQ(Slurp(ini), c.file);
        if (c.closes) {
            EXPECT_TRUE(Messages().empty());
        } else {
            ASSERT_EQ(Messages().size(), 1u);
            // The part after the last '+', which is the language not installed in both refused
            // rows: "eng+qqq" gives "qqq". Without a '+', rfind returns npos, and npos + 1 wraps
            // to 0, so "xyz" is taken whole.
            const std::string bad = std::string(c.typed).substr(std::string(c.typed).rfind('+') + 1);
            EXPECT_NE(Messages()[0].find("« " + bad + " »"), std::string::npos) << Messages()[0];
            EXPECT_NE(Messages()[0].find("langues installées : "), std::string::npos) << Messages()[0];
        }
    }
    // The way back: a new window shows the stored languages in the field.
    Reopen("[Options]\nlangues_texte=fra\n");
    EXPECT_EQ(form5->langues_texte->Text(), QStringLiteral("fra"));
}
