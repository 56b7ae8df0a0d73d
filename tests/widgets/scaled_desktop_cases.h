// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windows on a scaled desktop: one picture pixel is one device pixel in
// the zone overlay and on the picture, whatever logical positions the
// pointer reports. Included by one program per scale (the scale of a Qt
// application is fixed when it starts), which defines kScale.
#include "annotate/TForm4.h"
#include "capture/TForm3.h"
#include "core/HideZone.h"
#include "test_annotate_fixture.h"

#include <QApplication>
#include <QCursor>
#include <QToolButton>
#include <QMouseEvent>

#include <cmath>
#include <utility>

namespace ekx::testing {

// Set before the application object exists: gtest_main runs after the
// static initialisers of the program.
inline const bool kScaleSet = qputenv("QT_SCALE_FACTOR", QByteArray::number(kScale));

// A shown pixel in the pictures' colour order (0x00BBGGRR).
inline std::uint32_t Shown(QRgb c) { return RGB(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c))); }

class Scaled : public AnnotateTest {
protected:
    void SetUp() override
    {
        AnnotateTest::SetUp();
        fakes.screen.screen.reset(1280, 1024);
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1280; ++x)
                fakes.screen.screen.setPixel(x, y, RGB(std::uint8_t(x), std::uint8_t(y), std::uint8_t((x + y) >> 3)));
    }
    // A mouse event at a device pixel, in the logical (fractional) position
    // the toolkit reports for it.
    static void Send(QWidget* w, QEvent::Type type, QPoint device, Qt::MouseButton button, Qt::MouseButtons held)
    {
        const QPointF at(device.x() / kScale, device.y() / kScale);
        QMouseEvent e(type, at, w->mapToGlobal(at), button, held, {});
        QApplication::sendEvent(w, &e);
    }
    void Down(QWidget* w, QPoint device) { Send(w, QEvent::MouseButtonPress, device, Qt::LeftButton, Qt::LeftButton); }
    void To(QWidget* w, QPoint device) { Send(w, QEvent::MouseMove, device, Qt::NoButton, Qt::LeftButton); }
    void Up(QWidget* w, QPoint device) { Send(w, QEvent::MouseButtonRelease, device, Qt::LeftButton, Qt::NoButton); }

    Bitmap Screen(const Rect& r)
    {
        Bitmap b(r.width(), r.height());
        CopyRect(fakes.screen.screen, b, -r.left, -r.top);
        return b;
    }
    static int LogicalCeil(int device) { return int(std::ceil(device / kScale - 1e-9)); }
};

TEST_F(Scaled, ZoneOverlayShowsTheScreenOneToOneAndCropsDevicePixels)
{
    ASSERT_EQ(form1->devicePixelRatioF(), kScale);
    // Even and odd device pixels as corners, dragged either way.
    const struct Case {
        QPoint from, to;
        Rect zone;
    } cases[] = {
        {{200, 200}, {800, 600}, {200, 200, 800, 600}},
        {{803, 599}, {201, 201}, {201, 201, 803, 599}},
        {{1, 1023}, {1279, 2}, {1, 2, 1279, 1023}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone.left);
        form1->Capture_selectionClick();
        ASSERT_TRUE(form3->isVisible());
        EXPECT_EQ(form3->size(), QSize(LogicalCeil(1280), LogicalCeil(1024)));
        const QImage& canvas = form3->Canvas();
        ASSERT_EQ(canvas.size(), QSize(1280, 1024));
        EXPECT_EQ(Shown(canvas.pixel(1279, 1023)), fakes.screen.screen.pixel(1279, 1023));
        EXPECT_EQ(Shown(canvas.pixel(803, 599)), fakes.screen.screen.pixel(803, 599));
        const QImage before = canvas.copy();

        // The band is one device pixel wide on the zone's outer pixels.
        Down(form3.get(), c.from);
        To(form3.get(), c.to);
        const int w = c.zone.width(), h = c.zone.height();
        int changed = 0;
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1280; ++x)
                changed += form3->Canvas().pixel(x, y) != before.pixel(x, y);
        EXPECT_EQ(changed, 2 * w + 2 * h - 4);
        EXPECT_NE(form3->Canvas().pixel(c.zone.left, c.zone.top), before.pixel(c.zone.left, c.zone.top));
        EXPECT_NE(form3->Canvas().pixel(c.zone.right - 1, c.zone.bottom - 1),
                  before.pixel(c.zone.right - 1, c.zone.bottom - 1));
        Up(form3.get(), c.to);
        EXPECT_EQ(form1->picture(), Screen(c.zone));
        EXPECT_EQ(form5->x1->Caption().toInt(), c.zone.left);
        EXPECT_EQ(form5->y2->Caption().toInt(), c.zone.bottom);
        // The window fits the picture as the picture area shows it.
        const int shownW = LogicalCeil(c.zone.width()), shownH = LogicalCeil(c.zone.height());
        const QSize fit = shownW >= 418 ? QSize(shownW + 10, shownH + 76) : QSize(434, 382);
        // Where the screen (the work area here) allows: else the window
        // fills it and the picture scrolls.
        const QMargins m = form1->FrameMargins();
        const QSize screen(int(std::floor(1280 / kScale + 1e-9)), int(std::floor(1024 / kScale + 1e-9)));
        const QSize room(screen.width() - m.left() - m.right(), screen.height() - m.top() - m.bottom());
        EXPECT_EQ(form1->size(), fit.width() <= room.width() && fit.height() <= room.height() ? fit : room);
    }
}

// The desktop capture fills the work area (given in device pixels) less
// the frame, in logical units: not twice the screen at 200 %.
TEST_F(Scaled, DesktopCaptureFitsTheWorkArea)
{
    fakes.screen.work = Rect{0, 0, 1280, 1000};
    form1->show();
    form1->Capture_bureauClick();
    const QMargins m = form1->FrameMargins();
    EXPECT_EQ(form1->geometry(), QRect(m.left(), m.top(), int(1280 / kScale) - m.left() - m.right(),
                                       int(std::floor(1000 / kScale + 1e-9)) - m.top() - m.bottom()));
    EXPECT_EQ(form1->picture().width(), 1280);
}

TEST_F(Scaled, PictureAreaHoldsThePictureInDevicePixels)
{
    Show(Solid(301, 121, kWhite));
    EXPECT_EQ(image()->size(), QSize(LogicalCeil(301), LogicalCeil(121)));
    QImage shown(image()->size() * kScale, QImage::Format_RGB32);
    shown.setDevicePixelRatio(kScale);
    Show(Noise(301, 121));
    image()->render(&shown);
    int wrong = 0;
    for (int y = 0; y < 121; ++y)
        for (int x = 0; x < 301; ++x)
            wrong += Shown(shown.pixel(x, y)) != form1->picture().pixel(x, y);
    EXPECT_EQ(wrong, 0);
}

// The worked examples of the highlighter and the arrow, unchanged in
// picture pixels, with the pointer's positions given in device pixels.
TEST_F(Scaled, StrokesLandOnThePicturePixelsUnderThePointer)
{
    Show(Solid(300, 120, kWhite));
    Down(image(), {100, 50});
    for (int x = 101; x <= 130; ++x)
        To(image(), {x, 50});
    Up(image(), {130, 50});
    Bitmap expected = Solid(300, 120, kWhite);
    for (int y = 34; y <= 49; ++y)
        for (int x = 100; x <= 144; ++x)
            expected.setPixel(x, y, kYellow);
    EXPECT_EQ(Differences(form1->picture(), expected), 0);

    Show(Solid(100, 60, kWhite));
    form1->Fleche_Click();
    form1->Noir2Click();
    Down(image(), {61, 31});
    Up(image(), {61, 31});
    const Bitmap& p = form1->picture();
    // The head of a click at (61, 31): barbs at (48, 36) and (48, 26).
    for (QPoint on : {QPoint(61, 31), QPoint(53, 31), QPoint(49, 35), QPoint(49, 27)})
        EXPECT_EQ(p.pixel(on.x(), on.y()), RGB(0, 0, 0)) << on.x() << "," << on.y();
    for (QPoint off : {QPoint(65, 31), QPoint(71, 31), QPoint(45, 31), QPoint(56, 39)})
        EXPECT_EQ(p.pixel(off.x(), off.y()), kWhite) << off.x() << "," << off.y();
}

// A hidden zone covers the picture pixels between the press and the
// release, whatever the scale.
TEST_F(Scaled, HiddenZonesAreInPicturePixels)
{
    const Bitmap noise = Noise(300, 200);
    Show(noise);
    form1->Masquer1Click();
    form1->Pixeliser1Click();
    Down(image(), {31, 17});
    To(image(), {200, 150});
    Up(image(), {251, 163});
    Bitmap expected = noise;
    HideZone(expected, Rect{31, 17, 251, 163}, HideKind::Pixelate);
    EXPECT_EQ(Differences(form1->picture(), expected), 0);
}

// Toolbar icons come from artwork drawn for the device's pixels, not from
// the 32-pixel images enlarged.
TEST_F(Scaled, ToolbarIconsHaveAPixelPerDevicePixel)
{
    for (const char* name : {"Capture_bureau", "Capture_selection", "Insere_curseur"}) {
        SCOPED_TRACE(name);
        const QToolButton* button = form1->Button(name);
        ASSERT_TRUE(button);
        const QPixmap shown = button->icon().pixmap(button->iconSize(), kScale);
        EXPECT_EQ(shown.size(), button->iconSize() * kScale);
    }
}

// The tools' pointers have the device's pixels, drawn at that size, and
// their hotspot on the tip as drawn, inside the tip's design pixel scaled.
TEST_F(Scaled, PointersHaveAPixelPerDevicePixelAndTheirTipAsHotspot)
{
    Show(Solid(200, 100, kWhite));
    const struct Case {
        void (TForm1::*handler)();
        const char* name;
        QPoint designHotspot;
    } cases[] = {
        {&TForm1::Surligneur1Click, "feutre_jaune", {14, 15}}, {&TForm1::Vert1Click, "feutre_vert", {14, 15}},
        {&TForm1::Bleu_mClick, "feutre_bleu", {14, 15}},       {&TForm1::Rouge_mClick, "feutre_rouge", {14, 15}},
        {&TForm1::Stylet1Click, "stylet", {0, 31}},
    };
    const int side = int(std::lround(32 * kScale));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (form1.get()->*c.handler)();
        const QCursor cursor = image()->cursor();
        ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
        const QImage shown = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown.size(), QSize(side, side));
        // The tip's design pixel covers [h * scale, (h + 1) * scale) in
        // device pixels; the hotspot is one of them, opaque as drawn.
        const QPoint hot = cursor.hotSpot();
        for (auto [device, design] : {std::pair(hot.x(), c.designHotspot.x()), std::pair(hot.y(), c.designHotspot.y())}) {
            EXPECT_GE(device, int(std::floor(design * kScale)));
            EXPECT_LT(device, design * kScale + kScale - 1e-9);
        }
        EXPECT_EQ(qAlpha(shown.pixel(hot)), 255);
        // Not the 32-pixel image enlarged, smoothly or pixel by pixel.
        const QImage design = QImage(QStringLiteral(":/cursors/%1.png").arg(QLatin1String(c.name)))
                                  .convertToFormat(QImage::Format_ARGB32);
        for (Qt::TransformationMode mode : {Qt::FastTransformation, Qt::SmoothTransformation})
            EXPECT_NE(shown, design.scaled(side, side, Qt::IgnoreAspectRatio, mode));
        // Alike in shape: the same pixels opaque, but for the edges.
        int differ = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                differ += (qAlpha(shown.pixel(x, y)) > 127) !=
                          (qAlpha(design.pixel(int(x / kScale), int(y / kScale))) > 127);
        EXPECT_LT(differ, side * side / 10);
    }
}

// The floating label shows the text at the size it gets in the picture:
// what the screen shows before and after the insertion is alike.
TEST_F(Scaled, TextLabelPreviewsTheTextInPicturePixels)
{
    Show(Solid(400, 300, kWhite));
    FontChoice font;
    font.pixelSize = 20;
    font.pointSize = 0;
    font.bold = true;
    font.color = RGB(255, 0, 0);
    fakes.dialogs.fontAnswers.push_back(font);
    form4->Style_texteClick();
    form1->Texte1Click();
    form4->Edit1()->setText(QStringLiteral("WWWW"));
    QCursor::setPos(form1->mapToGlobal(QPoint(120, 100)));
    form4->OKClick();
    FloatingLabel* label = Texte(*form1);
    ASSERT_TRUE(label->isVisible());
    // The screen where the label is, its dotted frame left out, in device pixels.
    const QRect place = QRect(label->mapTo(form1.get(), QPoint(0, 0)), label->size()).adjusted(1, 1, -1, -1);
    auto ink = [&] {
        const QImage shown = form1->grab(place.adjusted(-20, -20, 20, 20)).toImage();
        QRect box;
        int n = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (qRed(shown.pixel(x, y)) > 160 && qGreen(shown.pixel(x, y)) < 96) {
                    box |= QRect(x, y, 1, 1);
                    ++n;
                }
        return std::pair(box, n);
    };
    const auto [previewBox, previewInk] = ink();
    QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_FALSE(label->isVisible());
    const auto [insertedBox, insertedInk] = ink();
    ASSERT_GT(insertedInk, 100);
    EXPECT_LE(std::abs(previewBox.width() - insertedBox.width()), 2);
    EXPECT_LE(std::abs(previewBox.height() - insertedBox.height()), 2);
    EXPECT_LE(std::abs(previewBox.left() - insertedBox.left()), 2);
    EXPECT_LE(std::abs(previewBox.top() - insertedBox.top()), 2);
    EXPECT_LT(std::abs(previewInk - insertedInk), insertedInk / 10);
}

} // namespace ekx::testing
