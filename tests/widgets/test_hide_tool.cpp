// SPDX-License-Identifier: GPL-3.0-or-later
// "Masquer" over the shown picture: the zone from press to release in any
// direction, clipped to the picture, hidden at the release as one step of
// the history; a drag cut short leaves nothing. "Copier le texte": the
// picture's text on the clipboard, said in the status bar.
#include "core/HideZone.h"
#include "core/text/TextLanguages.h"
#include "test_annotate_fixture.h"

#include <QPainter>

#include <filesystem>
#include <unistd.h>

using namespace ekx;
using namespace ekx::testing;

namespace {

// Drives the hiding tool with mouse gestures on a known picture, then compares the result, pixel
// by pixel, with the same zone hidden directly by HideZone. The history count tells whether a
// gesture was recorded: it is 1 after Show, and each completed zone adds one step. While the
// button is held the band is drawn by the view alone, so form1->picture() stays unchanged and the
// band can only be seen by grabbing the widget. The last tests read the picture's text through the
// keyboard shortcut and check the fake clipboard and the status bar panels.
class HideTool : public AnnotateTest {
protected:
    void SetUp() override
    {
        AnnotateTest::SetUp();
        form1->activateWindow();
    }
    void Choose(void (TForm1::*kind)())
    {
        // The tool is selected first, then the menu handler passed in picks how the zone is
        // filled.
        form1->Masquer1Click();
        (form1.get()->*kind)();
    }
};

} // namespace

TEST_F(HideTool, HidesTheDraggedZoneAsOneStep)
{
    struct Case {
        const char* name;
        void (TForm1::*kind)();
        QPoint from, to;
        HideKind hidden;
        // The right and bottom edges are exclusive. On the 200 by 160 picture, a drag from (150,
        // 100) to (260, 200) is cut to {150, 100, 200, 160}, and one ending at (-15, -9) starts at
        // 0, 0.
        Rect zone; // what the drag covers, in picture pixels
    };
    const Case cases[] = {
        {"black, down and right", &TForm1::Noir4Click, {10, 12}, {47, 33}, HideKind::Black, {10, 12, 47, 33}},
        {"white, dragged backwards", &TForm1::Blanc1Click, {90, 70}, {31, 9}, HideKind::White, {31, 9, 90, 70}},
        {"pixelated, odd size", &TForm1::Pixeliser1Click, {5, 7}, {126, 88}, HideKind::Pixelate, {5, 7, 126, 88}},
        {"pixelated, past the right and bottom edges", &TForm1::Pixeliser1Click, {150, 100}, {260, 200},
         HideKind::Pixelate, {150, 100, 200, 160}},
        {"black, past the top left corner", &TForm1::Noir4Click, {30, 20}, {-15, -9}, HideKind::Black, {0, 0, 30, 20}},
    };
    const Bitmap noise = Noise(200, 160);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(noise);
        Choose(c.kind);
        // The pointer passes through the midpoint first, so the zone must follow the last position
        // and not the first move. In the fourth case that midpoint, (205, 150), is already past
        // the right edge.
        Drag(c.from, {(c.from + c.to) / 2, c.to});
        Bitmap expected = noise;
        // The expected picture comes from HideZone itself, so this checks the zone and kind the
        // gesture hands over, not how each kind paints.
        HideZone(expected, c.zone, c.hidden);
        EXPECT_EQ(Differences(form1->picture(), expected), 0);
        EXPECT_EQ(form1->history().count(), 2);

        form1->Dfaire1Click();
        EXPECT_EQ(Differences(form1->picture(), noise), 0) << "undo";
        form1->Rfaire1Click();
        EXPECT_EQ(Differences(form1->picture(), expected), 0) << "redo";
    }
}

TEST_F(HideTool, NothingWhileDraggingNorWhenCutShort)
{
    const Bitmap noise = Noise(200, 160);
    const struct {
        const char* name;
        std::function<void()> cut;
    } cuts[] = {
        {"Escape", [&] { QTest::keyClick(form1.get(), Qt::Key_Escape); }},
        {"another tool", [&] { QTest::keyClick(form1.get(), Qt::Key_E, Qt::ControlModifier); }},
        {"undo", [&] { QTest::keyClick(form1.get(), Qt::Key_Z, Qt::ControlModifier); }},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.name);
        Show(noise);
        form1->Noir4Click(); // a recorded fill, for undo to have a step
        form1->Masquer1Click();
        Drag({1, 1}, {{5, 5}});
        // This holds the small black patch while noise does not, which lets the check after the
        // cut tell a real undo from one that merely dropped the drag.
        const Bitmap before = form1->picture();
        const int count = form1->history().count();

        form1->Masquer1Click();
        Press({20, 20});
        Move({80, 60});
        EXPECT_EQ(Differences(form1->picture(), before), 0) << "the band is over the picture, not in it";
        // The button is still down here, so the move and release that follow reach a tool whose
        // gesture is already over.
        c.cut();
        Move({120, 90});
        Release({120, 90});
        // Undo takes back the recorded patch as well as the band; the other two cuts leave the
        // patch in place.
        const Bitmap& after = c.name == std::string("undo") ? noise : before;
        EXPECT_EQ(Differences(form1->picture(), after), 0);
        // The count holds for undo too: it steps back in the history but keeps the undone step for
        // redo.
        EXPECT_EQ(form1->history().count(), count);
    }
}

// The zone being dragged is seen clearly on any picture: its outline
// stands out from white, black and grey alike, and its inside is shaded.
TEST_F(HideTool, TheDraggedZoneShowsOnAnyPicture)
{
    for (const int level : {255, 0, 128}) {
        SCOPED_TRACE(level);
        Bitmap plain(120, 90);
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                plain.setPixel(x, y, RGB(std::uint8_t(level), std::uint8_t(level), std::uint8_t(level)));
        Show(plain);
        form1->Masquer1Click();
        Press({20, 20});
        Move({80, 60});
        // The grab renders the widget with its band, which the picture alone would not show.
        const QImage shown = image()->grab().toImage();
        const qreal ratio = shown.devicePixelRatio();
        // The grabbed image is in device pixels, so widget coordinates are scaled: at a ratio of
        // 2, (20, 20) is read at (40, 40).
        const auto grey = [&](int x, int y) { return qGray(shown.pixel(int(x * ratio), int(y * ratio))); };
        int strongest = 0, dark = 0, light = 0;
        // Walks the top edge of the zone. Both dark and light pixels must occur along it, so that
        // one of the two contrasts with whatever lies beneath. On grey 128, a black pixel differs
        // by 128 and a white one by 127, both just over the 120 asked for.
        for (int x = 20; x < 80; ++x) {
            strongest = std::max(strongest, std::abs(grey(x, 20) - level));
            dark += grey(x, 20) < 64, light += grey(x, 20) > 192;
        }
        EXPECT_GE(strongest, 120) << "the outline is lost on this picture";
        EXPECT_GT(dark, 5);
        EXPECT_GT(light, 5);
        // Black cannot get any darker, so shading is checked on the other two levels: below 235 on
        // white and below 108 on grey.
        if (level > 0) {
            EXPECT_LT(grey(50, 40), level - 20) << "the inside is not shaded";
        }
        // Ends the gesture, so the next level starts with no button held.
        Release({80, 60});
    }
}

TEST_F(HideTool, AClickHidesNothing)
{
    const Bitmap noise = Noise(60, 40);
    Show(noise);
    form1->Masquer1Click();
    // Press and release on one point give an empty zone, which must not become a step in the
    // history.
    Drag({10, 10}, {{10, 10}});
    Drag({20, 10}, {{40, 10}}); // no height
    EXPECT_EQ(Differences(form1->picture(), noise), 0);
    EXPECT_EQ(form1->history().count(), 1);
}

namespace {

Bitmap Written(const QString& text, int pixelSize)
{
    // The canvas grows with the text size: 15 pixels give 600 by 60, with the baseline starting at
    // (15, 30). A long sentence or a wide font could run past the right edge.
    QImage image(pixelSize * 40, pixelSize * 4, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels, not points, keeps the letters the same height at any screen resolution.
    font.setPixelSize(pixelSize);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPoint(pixelSize, pixelSize * 2), text);
    p.end();
    Bitmap b(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            b.setPixel(x, y, RGB(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c))));
        }
    return b;
}

} // namespace

TEST_F(HideTool, CopiesTheTextOfThePicture)
{
    const QString sentence = QStringLiteral("Le fichier n'a pas été enregistré : le dossier est protégé");
    Show(Written(sentence, 15));
    // The memorised zone's hint stays where it is, whatever the text gives.
    StatusBar1(*form1)->setPanelText(1, QStringLiteral("Capture la même zone"));
    QTest::keyClick(form1.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(fakes.clipboard.texts.size(), 1u) << (fakes.dialogs.messages.empty() ? "" : fakes.dialogs.messages.back().text);
    EXPECT_EQ(QString::fromStdString(fakes.clipboard.texts.back()), sentence + "\n");
    EXPECT_EQ(StatusBar1(*form1)->panelText(3), QStringLiteral("1 ligne copiée"));

    // Hidden, it is read by nobody.
    form1->Masquer1Click();
    // Dragged from the far corner to just outside the origin, so that clipping leaves exactly the
    // whole picture.
    Drag({form1->picture().width(), form1->picture().height()}, {{-1, -1}});
    QTest::keyClick(form1.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(fakes.clipboard.texts.size(), 1u) << "the clipboard is left as it was";
    EXPECT_EQ(StatusBar1(*form1)->panelText(3), QStringLiteral("Aucun texte reconnu"));
    EXPECT_EQ(StatusBar1(*form1)->panelText(1), QStringLiteral("Capture la même zone"));
}

// The default's languages with one of them not installed: read in the
// other, and the status says which one was missing.
TEST_F(HideTool, CopiedTextSaysTheMissingLanguage)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path data = fs::temp_directory_path() / ("ekx-eng-only-" + std::to_string(::getpid()));
    fs::create_directories(data);
    // Looked up before TESSDATA_PREFIX points to the private folder, which will hold nothing but a
    // link to this file.
    const fs::path eng = fs::path(LanguageDataFolder()) / "eng.traineddata";
    ASSERT_TRUE(fs::exists(eng)) << "tesseract-ocr-eng is installed";
    fs::create_symlink(eng, data / "eng.traineddata");
    ::setenv("TESSDATA_PREFIX", data.c_str(), 1);
    ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
    const QString sentence = QStringLiteral("The file was not saved because the folder is protected");
    Show(Written(sentence, 15));
    // The text is read during this key click, while both variables are still set.
    QTest::keyClick(form1.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    ::unsetenv("TESSDATA_PREFIX");
    ::unsetenv("LC_ALL");
    // The clean-up comes before the assertions because a failed ASSERT leaves the test at once.
    // Removing the folder deletes the link, not the installed language file.
    fs::remove_all(data);
    ASSERT_EQ(fakes.clipboard.texts.size(), 1u) << (fakes.dialogs.messages.empty() ? "" : fakes.dialogs.messages.back().text);
    EXPECT_EQ(QString::fromStdString(fakes.clipboard.texts.back()), sentence + "\n");
    EXPECT_EQ(StatusBar1(*form1)->panelText(3), QStringLiteral("1 ligne copiée (en eng seulement : langue fra non installée)"));
}
