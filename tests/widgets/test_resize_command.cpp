// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ImageView.h"
#include "core/Bmp.h"
#include "core/FileIO.h"
#include "resize/TForm2.h"
#include "support/MainWindowFixture.h"
#include "support/Pictures.h"

using namespace ekx;
using namespace ekx::testing;

namespace {

// Fixture for the resize command. Each test loads a picture, sets the wanted width in form5,
// triggers Redimen1Click and then looks at the picture, the history, the working file and the
// windows.
class Resize : public MainWindowTest {
protected:
    // Pushes one snapshot itself, so the history counts expected after a load already include one
    // entry that the resize did not make.
    void Load(int w, int h)
    {
        form1->SetPicture(Pattern(w, h));
        form1->PushSnapshot();
    }
};

} // namespace

TEST_F(Resize, NewSizesAndWindowFitting)
{
    struct Case { int w, h, width; QSize picture, client; };
    // The height follows the width in proportion and is rounded to the nearest pixel: 768 * 333 /
    // 1024 = 249.75 gives 250, and 1 * 2 / 3 = 0.67 gives 1.
    const Case cases[] = {
        {800, 600, 400, {400, 300}, {434, 380}}, // 428 asked, bounded by the minimum
        {1000, 500, 640, {640, 320}, {649, 447}},
        {1024, 768, 333, {333, 250}, {434, 380}},
        {3, 1, 2, {2, 1}, {434, 380}},
    };
    for (const Case& c : cases) {
        form1->document().forgetResize();
        fakes.dialogs.messages.clear();
        Load(c.w, c.h);
        // Copied before the click, because the click replaces the picture it is compared with.
        const Bitmap before = form1->picture();
        form5->largeur_px->SetValue(c.width);
        form1->Redimen1Click();
        EXPECT_EQ(QSize(form1->picture().width(), form1->picture().height()), c.picture) << c.w;
        EXPECT_EQ(form1->size(), c.client) << c.w;
        EXPECT_EQ(form1->history().at(form1->history().count() - 1), before) << "the newest entry is from before";
        EXPECT_EQ(LoadBmpFile(runtime.workingFile("ekranix.bmp")), form1->picture());
        EXPECT_FALSE(form2->isVisible());
        EXPECT_TRUE(fakes.dialogs.messages.empty());
    }
    // Checked after the last case: the image keeps its 2 x 1 size although the window stays at its
    // minimum.
    EXPECT_EQ(form1->Image1()->size(), QSize(2, 1));
}

TEST_F(Resize, SameWidthTwiceResizesOnceUntilTheNextCapture)
{
    Load(800, 600);
    form5->largeur_px->SetValue(400);
    form1->Redimen1Click();
    form1->Redimen1Click();
    // One entry comes from Load and one from the first click; the second click with the same width
    // adds none.
    EXPECT_EQ(form1->history().count(), 2);
    // After a new capture the same width runs again, even at the same size:
    // resampling to the same size shifts the picture by half a pixel.
    form1->document().forgetResize();
    const Bitmap before = form1->picture();
    form1->Redimen1Click();
    EXPECT_EQ(form1->history().count(), 3);
    EXPECT_EQ(form1->picture().width(), 400);
    EXPECT_FALSE(form1->picture() == before);
}

TEST_F(Resize, WidthZeroOrEmptyPicture)
{
    form1->Redimen1Click(); // nothing to resize: nothing at all
    EXPECT_EQ(form1->history().count(), 0);
    EXPECT_TRUE(fakes.dialogs.messages.empty());

    Load(300, 200);
    form5->largeur_px->SetValue(0);
    form1->Redimen1Click();
    ASSERT_EQ(fakes.dialogs.messages.size(), 1u);
    EXPECT_EQ(fakes.dialogs.messages[0].text, "Vous avez sélectionner une largeur de 0 pixel !");
    // A refused width still costs a history entry: Load pushed the first, the click the second.
    EXPECT_EQ(form1->history().count(), 2) << "the snapshot of the unchanged picture stays";
    EXPECT_EQ(form1->picture(), Pattern(300, 200));
    EXPECT_EQ(LoadBmpFile(runtime.workingFile("ekranix.bmp")), Pattern(300, 200));
    form1->Redimen1Click();
    EXPECT_EQ(fakes.dialogs.messages.size(), 1u) << "second click with the same setting: silence";
}

TEST_F(Resize, AHeightOfZeroIsReportedAndTheProgressWindowGoes)
{
    Load(1000, 1);
    // 1 * 1 / 1000 rounds to 0, so the width is valid and only the computed height fails.
    form5->largeur_px->SetValue(1); // MulDiv gives a height of 0
    form1->Run([&] { form1->Redimen1Click(); });
    ASSERT_EQ(fakes.dialogs.messages.size(), 1u);
    EXPECT_FALSE(form2->isVisible());
    EXPECT_EQ(form1->picture(), Pattern(1000, 1)) << "the picture comes back unresized";
    EXPECT_EQ(LoadBmpFile(runtime.workingFile("ekranix.bmp")), Pattern(1000, 1));
    EXPECT_TRUE(form1->StayOnTop());
}

TEST_F(Resize, ProgressWindowFollowsTheRowsAndLowersTheMainWindow)
{
    Load(200, 100);
    form5->largeur_px->SetValue(100);
    form1->show();
    std::vector<int> maxima;
    bool lowered = false;
    // Sampled while the resize runs, since both windows are back in their usual state once the
    // click returns.
    QObject::connect(form2->ProgressBar1(), &QProgressBar::valueChanged, [&](int) {
        maxima.push_back(form2->ProgressBar1()->maximum());
        lowered = lowered || (!form1->StayOnTop() && form2->isVisible());
    });
    form1->Redimen1Click();
    EXPECT_TRUE(lowered);
    ASSERT_FALSE(maxima.empty());
    // The height is 100 * 100 / 200 = 50 rows, which makes a maximum of 490.
    EXPECT_EQ(maxima.back(), 10 * (50 - 1));
    EXPECT_EQ(form2->ProgressBar1()->value(), 0);
    EXPECT_FALSE(form2->isVisible());
    EXPECT_TRUE(form1->StayOnTop());
}
