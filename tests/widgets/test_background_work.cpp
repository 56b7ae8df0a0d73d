// SPDX-License-Identifier: GPL-3.0-or-later
// Saving, copying and resizing a large picture: the work runs off the
// window's thread, the window keeps its event loop (timers, painting), its
// commands are disabled meanwhile and come back on every way out, and the
// results are those of the same work done in one go.
#include "app/BackgroundWork.h"
#include "app/ImageView.h"
#include "app/StatusBar.h"
#include "core/FileIO.h"
#include "core/output/pngimage.h"
#include "resize/TForm2.h"
#include "core/resize/U_Interpolation_BiLineaire.h"
#include "core/settings/BurstCounter.h"
#include "support/MainWindowFixture.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <fstream>
#include <functional>

using namespace ekx;
using namespace ekx::testing;

namespace {

// A 4K desktop-like picture: flat areas, lines of "text", a gradient. zlib
// at level 9 takes a long while over it, as over a real screen.
const Bitmap& Desktop4K()
{
    static const Bitmap picture = [] {
        Bitmap b(3840, 2160);
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                std::uint8_t v = std::uint8_t(200 + (x + y) / 64 % 40);
                if ((y % 18) > 3 && (y % 18) < 14 && (x % 7) != 0 && ((x / 7) * 2654435761u + y / 18) % 5 != 0)
                    v = std::uint8_t(((x * 31) ^ (y * 17)) & 0x3f); // glyph-ish noise
                b.setPixel(x, y, RGB(v, std::uint8_t(v + x / 512), std::uint8_t(v ^ (y / 256))));
            }
        return b;
    }();
    return picture;
}

// The window's PNG as the encoder writes it in one go.
const std::vector<std::uint8_t>& Desktop4KPng()
{
    static const std::vector<std::uint8_t> bytes = [] {
        TPNGObject png;
        png.Assign(Desktop4K());
        png.DeflateLevel = 9;
        return png.SaveToBytes();
    }();
    return bytes;
}

std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    const std::string s = Slurp(path);
    return {s.begin(), s.end()};
}

// What the window looked like while the work ran, seen from its own event
// loop: a timer that fires during the work, and the paint it then asks for.
struct During {
    bool fired = false;
    bool busy = false;
    bool commandsDisabled = true;
    bool progressShown = false;
    QString progressText;
    bool commandRan = false;
    int paints = 0;
};

class PaintCounter : public QObject {
public:
    PaintCounter(TForm1& form, int& paints) : form_(form), paints_(paints) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && form_.Busy())
            ++paints_;
        return false;
    }

private:
    TForm1& form_;
    int& paints_;
};

class Background : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        grace_ = BackgroundGraceMs;
        BackgroundGraceMs = 0; // every piece of work shows it is busy
        BurstCounter = 0;
        form1->show();
        form1->SetPicture(Desktop4K());
        form1->PushSnapshot();
    }
    void TearDown() override
    {
        BackgroundGraceMs = grace_;
        MainWindowTest::TearDown();
    }

    std::vector<QToolButton*> Commands() const
    {
        const auto list = form1->findChildren<QToolButton*>();
        return {list.begin(), list.end()};
    }
    bool AllEnabled() const
    {
        for (QToolButton* b : Commands())
            if (!b->isEnabled())
                return false;
        return !Commands().empty();
    }
    QWidget* Indicator() const { return form1->findChild<QWidget*>(QStringLiteral("Progression")); }

    // Runs the command as a click would, watching the window meanwhile.
    During Watch(const std::function<void()>& command)
    {
        During d;
        PaintCounter counter(*form1, d.paints);
        form1->Image1()->installEventFilter(&counter);
        QTimer::singleShot(0, form1.get(), [&] {
            d.fired = true;
            d.busy = form1->Busy();
            for (QToolButton* b : Commands())
                d.commandsDisabled = d.commandsDisabled && !b->isEnabled();
            if (QWidget* indicator = Indicator()) {
                d.progressShown = indicator->isVisible();
                if (auto* label = indicator->findChild<QLabel*>())
                    d.progressText = label->text();
            }
            // A command reaching the window now does nothing.
            form1->Run([&] { d.commandRan = true; });
            form1->Image1()->update();
        });
        form1->Run(command);
        form1->Image1()->removeEventFilter(&counter);
        EXPECT_TRUE(d.fired) << "the event loop ran during the work";
        EXPECT_FALSE(form1->Busy());
        EXPECT_TRUE(AllEnabled()) << "commands back";
        EXPECT_TRUE(Indicator() == nullptr || !Indicator()->isVisible());
        return d;
    }

    void ExpectBusy(const During& d, const char* text)
    {
        EXPECT_TRUE(d.busy);
        EXPECT_TRUE(d.commandsDisabled);
        EXPECT_TRUE(d.progressShown);
        EXPECT_EQ(d.progressText, QString::fromUtf8(text));
        EXPECT_FALSE(d.commandRan);
        EXPECT_GT(d.paints, 0) << "the window painted during the work";
    }

    TempDir folder;
    int grace_ = 0;
};

} // namespace

TEST_F(Background, PngSavesKeepTheWindowAliveAndTheBytes)
{
    // The dialog and the numbered save, both zlib level 9 as in one go.
    const std::string chosen = folder / "dialog.png";
    fakes.dialogs.saveAnswers.push_back(SaveChoice{chosen, 1});
    ExpectBusy(Watch([&] { form1->save_Click(); }), "Enregistrement en cours...");
    EXPECT_TRUE(FileBytes(chosen) == Desktop4KPng());
    EXPECT_EQ(StatusBar1(*form1)->panelText(3).toStdString(), "Enr/S:\n\r" + chosen);

    form5->BurstFolder = folder.path();
    form5->nom_fich_rafale->SetText(QStringLiteral("cap"));
    form5->comfirm_enregistr->SetChecked(true);
    form5->mode_rafale->blockSignals(true);
    form5->mode_rafale->SetChecked(true);
    form5->mode_rafale->blockSignals(false);
    std::ofstream(folder / "cap_001.png") << "taken";
    ExpectBusy(Watch([&] { form1->save_Click(); }), "Enregistrement en cours...");
    EXPECT_EQ(BurstCounter, 2);
    EXPECT_TRUE(FileBytes(folder / "cap_002.png") == Desktop4KPng());
    EXPECT_EQ(StatusBar1(*form1)->panelText(3).toStdString(), "Enr/sous :\n\r" + (folder / "cap_002.png"));
    EXPECT_TRUE(fakes.dialogs.messages.empty());
    EXPECT_EQ(form1->picture(), Desktop4K());
    EXPECT_EQ(form1->history().count(), 1);
}

TEST_F(Background, EveryWayOutGivesTheCommandsBack)
{
    // Failures found before, during and after the slow part; each is told as
    // before, with the window usable again.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> command;
        const char* message; // part of the one message shown; null: none
    };
    const std::string missing = folder / "missing/shot.png";
    const Case cases[] = {
        {"png into a missing folder", [&] { fakes.dialogs.saveAnswers.push_back(SaveChoice{missing, 1}); },
         [&] { form1->save_Click(); }, "missing/shot.png"},
        {"8-bit png into a missing folder", [&] { fakes.dialogs.saveAnswers.push_back(SaveChoice{missing, 2}); },
         [&] { form1->save_Click(); }, "missing/shot.png"},
        {"numbered png into a missing folder",
         [&] {
             form5->BurstFolder = folder / "missing";
             form5->nom_fich_rafale->SetText(QStringLiteral("cap"));
             form5->mode_rafale->blockSignals(true);
             form5->mode_rafale->SetChecked(true);
             form5->mode_rafale->blockSignals(false);
         },
         [&] { form1->save_Click(); }, "missing/cap_001.png"},
        {"cancelled dialog", [] {}, [&] { form1->save_Click(); }, nullptr},
        {"clipboard refused", [&] { fakes.clipboard.fails = true; }, [&] { form1->copy_clipboardClick(); }, "presse"},
        {"clipboard", [] {}, [&] { form1->copy_clipboardClick(); }, nullptr},
        {"resize to no height",
         [&] {
             form1->SetPicture(Bitmap(3000, 1));
             form5->largeur_px->SetValue(1);
         },
         [&] { form1->Redimen1Click(); }, ""},
    };
    // Every piece of work goes through the busy window here: a small picture
    // will do.
    Bitmap small(640, 400);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            small.setPixel(x, y, RGB(std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakes.dialogs.messages.clear();
        fakes.clipboard.fails = false;
        form5->mode_rafale->blockSignals(true);
        form5->mode_rafale->SetChecked(false);
        form5->mode_rafale->blockSignals(false);
        form1->document().forgetResize();
        form1->SetPicture(small);
        c.arrange();
        form1->Run(c.command);
        EXPECT_FALSE(form1->Busy());
        EXPECT_TRUE(AllEnabled());
        EXPECT_FALSE(form2->isVisible());
        if (!c.message) {
            EXPECT_TRUE(fakes.dialogs.messages.empty());
            continue;
        }
        ASSERT_EQ(fakes.dialogs.messages.size(), 1u);
        EXPECT_NE(fakes.dialogs.messages[0].text.find(c.message), std::string::npos) << fakes.dialogs.messages[0].text;
    }
    EXPECT_EQ(BurstCounter, 1) << "the number reached stays after a failure";
    EXPECT_FALSE(FileExists(missing));
    ASSERT_EQ(fakes.clipboard.images.size(), 1u);
    EXPECT_EQ(fakes.clipboard.images[0], small);
}

TEST_F(Background, AFailureDuringTheWorkIsToldWithTheCommandsBack)
{
    // The folder vanishes only once the PNG is encoded, long after the
    // window went busy.
    const std::string missing = folder / "missing/shot.png";
    fakes.dialogs.saveAnswers.push_back(SaveChoice{missing, 1});
    const During d = Watch([&] { form1->save_Click(); });
    ExpectBusy(d, "Enregistrement en cours...");
    ASSERT_EQ(fakes.dialogs.messages.size(), 1u);
    EXPECT_NE(fakes.dialogs.messages[0].text.find("missing/shot.png"), std::string::npos);
    EXPECT_EQ(StatusBar1(*form1)->panelText(3), QString()) << "no status text after a failure";
}

TEST_F(Background, QuitDuringASaveLeavesTheWholeFile)
{
    const std::string path = folder / "quit.png";
    fakes.dialogs.saveAnswers.push_back(SaveChoice{path, 1});
    bool savedWhileQuitting = false, returned = false;
    QTimer::singleShot(0, form1.get(), [&] {
        form1->Run([&] { form1->save_Click(); });
        returned = true;
    });
    // The program ends as on a signal: the window closes, every loop stops.
    QTimer::singleShot(0, form1.get(), [&] {
        savedWhileQuitting = form1->Busy();
        form1->close();
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    EXPECT_TRUE(savedWhileQuitting);
    EXPECT_TRUE(returned);
    EXPECT_TRUE(FileBytes(path) == Desktop4KPng());
    EXPECT_TRUE(fakes.dialogs.messages.empty());
}

TEST_F(Background, ResizeShowsItsProgressAndGivesTheSamePicture)
{
    form5->largeur_px->SetValue(1600);
    // The bar as the window shows it while the work runs.
    int highest = 0;
    bool shown = true;
    QObject::connect(form2->ProgressBar1(), &QProgressBar::valueChanged, form2.get(), [&](int v) {
        if (!form1->Busy())
            return;
        highest = std::max(highest, v);
        shown = shown && form2->isVisible();
    });
    ExpectBusy(Watch([&] { form1->Redimen1Click(); }), "Redimensionnement en cours...");
    EXPECT_TRUE(shown);

    Bitmap expected = Desktop4K();
    ResizeBilinear(expected, 1600, 900);
    EXPECT_EQ(form1->picture(), expected);
    EXPECT_GT(highest, 0) << "the bar moved during the work";
    EXPECT_EQ(form2->ProgressBar1()->value(), 0);
    EXPECT_EQ(form2->ProgressBar1()->maximum(), 10 * (900 - 1));
    EXPECT_FALSE(form2->isVisible());
    EXPECT_EQ(form1->history().at(form1->history().count() - 1), Desktop4K());
}
