// SPDX-License-Identifier: GPL-3.0-or-later
// The words and looks of the main window: Qt's own dialogs in French, the
// save dialog's formats, status texts that fit their panels, the delay
// field's buttons and the toolbar as a screen reader hears it.
#include "app/StatusBar.h"
#include "platform/qt/QtDialogs.h"
#include "core/settings/BurstCounter.h"
#include "support/MainWindowFixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <sys/stat.h>
#include <sys/time.h>

using namespace ekx;
using namespace ekx::testing;

namespace {

QStringList Texts(const QWidget* dialog)
{
    QStringList out;
    for (const QLabel* l : dialog->findChildren<QLabel*>())
        out << l->text();
    for (const QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        out << b->text();
    return out;
}

// The main window over the doubles but with the desktop's real dialogs.
class WindowTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        form1 = std::make_unique<TForm1>(Services{fakes.screen, dialogs, fakes.pause, fakes.shell, fakes.clipboard});
        form5 = std::make_unique<TForm5>(form1.get(), files / "Ekranix.ini");
        form1->setForms(nullptr, nullptr, nullptr, form5.get());
    }
    void TearDown() override
    {
        form5.reset();
        form1.reset();
    }

    PrivateRuntimeDir runtime;
    TempDir files;
    FakeServices fakes;
    QtDialogs dialogs;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm5> form5;
};

} // namespace

// The save dialog as the save command opens it: French words, and each
// format once with its pattern once.
TEST_F(WindowTexts, SaveDialogSpeaksFrenchAndNamesEachFormatOnce)
{
    Bitmap picture(20, 10);
    picture.fill(RGB(1, 2, 3));
    form1->SetPicture(picture);
    QStringList filters, combo, texts;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < types->count(); ++i)
                combo << types->itemText(i);
        texts = Texts(dialog);
        dialog->reject();
    });
    form1->save_Click();

    const QStringList expected = {QStringLiteral("Portable Network Graphics (*.png)"),
                                  QStringLiteral("Portable Network Graphics 8 bits(*.png)"),
                                  QStringLiteral("jpg (*.jpg)"), QStringLiteral("Windows Bitmap (*.bmp)")};
    EXPECT_EQ(filters, expected);
    EXPECT_EQ(combo, expected);
    for (const char* english : {"Look in:", "File &name:", "Files of type:", "Cancel", "&Cancel", "&Save", "Save"})
        EXPECT_FALSE(texts.contains(QString::fromLatin1(english))) << english << " in " << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Annuler")) || texts.contains(QStringLiteral("&Annuler")))
        << texts.join('|').toStdString();
}

// The folder chooser lists a folder's type and date in French, whatever
// the locale the program was started in (the tests run in the C locale).
TEST_F(WindowTexts, FolderChooserShowsFrenchTypesAndDates)
{
    const std::string folder = files / "captures";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const QDateTime when(QDate(2026, 3, 5), QTime(14, 7));
    const timeval times[2] = {{time_t(when.toSecsSinceEpoch()), 0}, {time_t(when.toSecsSinceEpoch()), 0}};
    ASSERT_EQ(::utimes(folder.c_str(), times), 0);

    QString type, date;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        // The file system is read in the background.
        (void)QTest::qWaitFor([&] {
            const QAbstractItemModel* model = view->model();
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
                if (model->index(row, 0, view->rootIndex()).data().toString() == QStringLiteral("captures")) {
                    type = model->index(row, 2, view->rootIndex()).data().toString();
                    date = model->index(row, 3, view->rootIndex()).data().toString();
                    return true;
                }
            return false;
        });
        dialog->reject();
    });
    EXPECT_FALSE(dialogs.chooseFolder("Choisissez le dossier de sauvegarde", files.path()));

    EXPECT_EQ(type.toStdString(), "Dossier");
    EXPECT_EQ(date.toStdString(), "05/03/2026 14:07");
}

// The font chooser of the text tool.
TEST_F(WindowTexts, FontDialogSpeaksFrench)
{
    QFontDialog fonts(QFont(QStringLiteral("DejaVu Sans")));
    fonts.setOptions(QFontDialog::DontUseNativeDialog);
    const QStringList texts = Texts(&fonts);
    for (const char* english : {"&Font", "Font st&yle", "&Size", "Effects", "Stri&keout", "&Underline", "Sample",
                                "Cancel", "&Cancel"})
        EXPECT_FALSE(texts.contains(QString::fromLatin1(english))) << english << " in " << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("&Barré")) || texts.contains(QStringLiteral("Barré")))
        << texts.join('|').toStdString();
}

// Each text the settings write into panels 0 to 2 is shown whole.
TEST_F(WindowTexts, StatusTextsFitTheirPanels)
{
    form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form1.get()));
    StatusBar* status = StatusBar1(*form1);

    auto fits = [&](int panel, const char* what) {
        QLabel* label = status->panel(panel);
        const QString text = status->panelText(panel);
        ASSERT_FALSE(text.isEmpty()) << what;
        const QFontMetrics metrics(label->font());
        const int room = label->contentsRect().width() - std::max(0, label->indent()) - 2 * label->margin();
        EXPECT_LE(metrics.horizontalAdvance(text), room) << what << ": \"" << text.toStdString() << "\"";
        EXPECT_LE(label->sizeHint().width(), label->width()) << what;
        EXPECT_GE(metrics.height(), 8) << "still readable";
    };

    // Keyboard toggle of the resize box, then leaving the width: panel 0 at 78.
    form5->resize->SetChecked(true);
    form5->largeur_px->SetText(QStringLiteral("400"));
    form5->largeur_pxExit();
    EXPECT_EQ(status->panelWidth(0), 78);
    fits(0, "width at 78");
    // A click on the box: panel 0 at 100, with a wide screen's width.
    form5->largeur_px->SetText(QStringLiteral("1920"));
    form5->resizeMouseUp(Qt::LeftButton);
    EXPECT_EQ(status->panelWidth(0), 100);
    fits(0, "width at 100");

    form5->memo_aera->setEnabled(true);
    form5->memo_aera->SetChecked(true);
    fits(1, "memorised zone");

    // The folder chooser it opens is cancelled.
    QTimer::singleShot(0, [] {
        if (auto* chooser = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            chooser->reject();
    });
    form5->mode_rafale->SetChecked(true);
    fits(2, "automatic saving");
}

// The outcome of a save takes the rest of the bar; a path longer than that
// is shortened in the middle, keeping what happened and the file's name.
TEST_F(WindowTexts, SaveOutcomeShowsWholeOrShortenedInTheMiddle)
{
    form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form1.get()));
    StatusBar* status = StatusBar1(*form1);
    QLabel* label = status->panel(3);
    EXPECT_EQ(label->geometry().right(), status->contentsRect().right()) << "reaches the end of the bar";

    const struct {
        const char* text;
        const char* start;
        const char* end;
        bool whole;
    } cases[] = {
        {"Enr/S:\n\r/tmp/a.png", "Enr/S: /tmp/a.png", "", true},
        {"Enr/sous :\n\r/home/utilisatrice/Images/Captures d'écran/2026/décembre/réunion du lundi/capture_001.png",
         "Enr/sous :", "capture_001.png", false},
    };
    for (const auto& c : cases) {
        const QString whole = QString::fromUtf8(c.text).replace(QStringLiteral("\n\r"), QStringLiteral(" "));
        status->setPanelText(3, QString::fromUtf8(c.text));
        EXPECT_EQ(status->panelText(3), QString::fromUtf8(c.text)) << "kept as given";
        const QString shown = label->text();
        const QFontMetrics metrics(label->font());
        const int room = label->contentsRect().width() - std::max(0, label->indent()) - 2 * label->margin();
        EXPECT_LE(metrics.horizontalAdvance(shown), room) << shown.toStdString();
        EXPECT_EQ(label->toolTip(), whole);
        if (c.whole) {
            EXPECT_EQ(shown, whole);
        } else {
            EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.start))) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(QString::fromUtf8(c.end))) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        }
    }
}

// The delay field is a spin edit with up and down buttons that work.
TEST_F(WindowTexts, DelayFieldHasWorkingArrows)
{
    form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form1.get()));
    form1->Panel_tempo()->show();
    SpinEdit* tempo = form1->tempo();
    EXPECT_NE(tempo->buttonSymbols(), QAbstractSpinBox::NoButtons);
    EXPECT_TRUE(form1->Panel_tempo()->rect().contains(tempo->geometry())) << "inside its panel";

    QStyleOptionSpinBox option;
    option.initFrom(tempo);
    option.buttonSymbols = tempo->buttonSymbols();
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxEditField;
    option.frame = true;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    QStyle* style = tempo->style();
    const QRect up = style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, tempo);
    const QRect down = style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, tempo);
    const QRect field = style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, tempo);
    ASSERT_FALSE(up.isEmpty());
    ASSERT_FALSE(down.isEmpty());
    // The largest delay shows whole beside the buttons (a line edit keeps 2
    // pixels free on either side of its text).
    EXPECT_LE(QFontMetrics(tempo->font()).horizontalAdvance(QStringLiteral("20")), field.width() - 4);
    EXPECT_LE(up.right(), tempo->width() - 1);

    tempo->SetValue(0);
    QTest::mouseClick(tempo, Qt::LeftButton, {}, up.center());
    QTest::mouseClick(tempo, Qt::LeftButton, {}, up.center());
    EXPECT_EQ(tempo->Value(), 2);
    QTest::mouseClick(tempo, Qt::LeftButton, {}, down.center());
    EXPECT_EQ(tempo->Value(), 1);
    tempo->SetValue(20);
    QTest::mouseClick(tempo, Qt::LeftButton, {}, up.center());
    EXPECT_EQ(tempo->Value(), 20) << "20 seconds at most";
}

// Toolbar buttons show icons only: a screen reader hears their tooltips.
TEST_F(WindowTexts, ToolbarButtonsAreNamedForScreenReaders)
{
    const char* const buttons[] = {"Capture_bureau", "Capture_fenetre", "Capture_selection", "Insere_curseur",
                                   "copy_clipboard", "appli_extern",    "mail",              "reload_",
                                   "fenetre_reglages", "save_"};
    for (const char* name : buttons) {
        QToolButton* button = form1->Button(name);
        ASSERT_NE(button, nullptr) << name;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_FALSE(button->toolTip().isEmpty()) << name;
        EXPECT_EQ(a->text(QAccessible::Name), button->toolTip()) << name;
    }
}
