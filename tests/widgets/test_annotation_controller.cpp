// SPDX-License-Identifier: GPL-3.0-or-later
// The annotation controller over a host of its own, without the main
// window: what it draws reaches the document, is recorded at the release,
// and the line widths are the host's at each stroke.
#include "annotate/AnnotationController.h"
#include "annotate/TForm4.h"
#include "app/Document.h"
#include "app/ImageView.h"
#include "app/StatusBar.h"
#include "support/QtTestApp.h"

#include <QScrollArea>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace ekx::testing {
namespace {

constexpr std::uint32_t kWhite = RGB(255, 255, 255);

class AnnotationControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        window = std::make_unique<QWidget>();
        area = new QScrollArea(window.get());
        image = new ImageView(document.picture(), nullptr);
        area->setWidget(image);
        status = new StatusBar(4, window.get());
        QObject::connect(&document, &Document::changed, image, &ImageView::pictureChanged);
        controller = std::make_unique<AnnotationController>(AnnotationHost{
            document, window.get(), area, image, status, [this](QPoint) { ++popups; },
            [](const std::function<void()>& handler) { handler(); }, [] { return static_cast<TForm4*>(nullptr); },
            [this] { return penWidth; }, [this] { return highlighterWidth; }});
        controller->Wire();

        Bitmap white(60, 40);
        white.fill(kWhite);
        document.setPicture(white);
        document.push();
    }

    // A horizontal stroke with the left button alone, along row y.
    void Stroke(int y)
    {
        const ShiftState held{Qt::LeftButton, Qt::NoModifier};
        controller->MouseDown(Qt::LeftButton, held, 10, y);
        for (int x = 15; x <= 50; x += 5)
            controller->MouseMove(held, x, y);
        controller->MouseUp(Qt::LeftButton, ShiftState{}, 50, y);
    }

    // Rows of column x that are no longer white.
    int MarkedRows(int x) const
    {
        int n = 0;
        for (int y = 0; y < document.picture().height(); ++y)
            n += document.picture().pixel(x, y) != kWhite;
        return n;
    }

    Document document;
    std::unique_ptr<QWidget> window;
    QScrollArea* area = nullptr;
    ImageView* image = nullptr;
    StatusBar* status = nullptr;
    std::unique_ptr<AnnotationController> controller;
    int penWidth = 1, highlighterWidth = 16, popups = 0;
};

TEST_F(AnnotationControllerTest, PenStrokesTakeTheHostsWidthAndAreRecordedAtTheRelease)
{
    controller->Pen();
    status->setPanelText(3, QStringLiteral("Enr/S:\n\r/tmp/x.png"));
    const struct {
        int width;
        int row;
        int rows; // marked in the middle column
    } strokes[] = {{1, 8, 1}, {5, 28, 5}};
    int marked = 0;
    for (const auto& s : strokes) {
        SCOPED_TRACE(s.width);
        penWidth = s.width;
        Stroke(s.row);
        marked += s.rows;
        EXPECT_EQ(MarkedRows(30), marked);
        EXPECT_EQ(document.history().count(), 2 + (&s - strokes));
        EXPECT_FALSE(document.editPending());
        EXPECT_TRUE(status->panelText(3).isEmpty());
    }
    // Undone through the document, the stroke is gone from the picture.
    controller->HistoryMoves(true);
    document.undo();
    EXPECT_EQ(MarkedRows(30), strokes[0].rows);
}

TEST_F(AnnotationControllerTest, NegativeChangesThePictureWithoutRecordingIt)
{
    controller->Negative();
    EXPECT_EQ(document.picture().pixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(document.history().count(), 1);
}

} // namespace
} // namespace ekx::testing
