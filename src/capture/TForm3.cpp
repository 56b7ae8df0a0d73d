// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/TForm3.h"

#include "app/DevicePixels.h"
#include "app/TForm1.h"
#include "platform/qt/WindowSystem.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ekx {

TForm3::TForm3(TForm1* main)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      main_(main)
{
    setObjectName(QStringLiteral("Form3"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    StartPointerTracking();
}

void TForm3::ShowFrozen(const Bitmap& frozen, const Rect& frozenAt, const Rect& desktop)
{
    // Where windows are not placed as asked (Wayland), the overlay goes full
    // screen on the primary output, which the frozen image shows.
    const bool placed = Windows().placesWindows();
    const Rect area = placed ? desktop : frozenAt;
    origin_ = {area.left, area.top};
    canvas_ = QImage(area.width(), area.height(), QImage::Format_RGB888);
    canvas_.fill(Qt::black);
    // The frozen image where it lies on the desktop (a primary screen on
    // the right starts right of the overlay's corner).
    const int dx = frozenAt.left - area.left, dy = frozenAt.top - area.top;
    const int x0 = std::max(0, -dx), x1 = std::min(frozen.width(), canvas_.width() - dx);
    for (int y = std::max(0, -dy); y < std::min(frozen.height(), canvas_.height() - dy); ++y) {
        const std::uint8_t* s = frozen.scanLine(y);
        std::uint8_t* row = canvas_.scanLine(y + dy);
        for (int x = x0; x < x1; ++x) {
            std::uint8_t* d = row + 3 * (x + dx);
            d[0] = s[3 * x + 2];
            d[1] = s[3 * x + 1];
            d[2] = s[3 * x];
        }
    }
    // One frozen pixel per device pixel: the window is the desktop's
    // size in logical units, and the image carries the ratio.
    const qreal ratio = devicePixelRatioF();
    canvas_.setDevicePixelRatio(ratio);
    if (!placed) {
        setScreen(QGuiApplication::primaryScreen());
        showFullScreen();
    } else {
        setGeometry(int(std::floor(desktop.left / ratio)), int(std::floor(desktop.top / ratio)),
                    LogicalCeil(desktop.width(), ratio), LogicalCeil(desktop.height(), ratio));
        show();
    }
    raise();
    activateWindow();
    // No frame, no close box: the keyboard is ours so Escape always works.
    grabKeyboard();
    update();
}

void TForm3::DrawBand(const Point& a, const Point& b)
{
    const int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    if (right == left || bottom == top)
        return; // an outline of no width or height draws nothing
    // Columns left .. right − 1 and rows top .. bottom − 1, as the zone, one
    // device pixel wide; each pixel inverted once, so a second drawing erases it.
    const auto invert = [this](int x, int y) {
        if (x < 0 || y < 0 || x >= canvas_.width() || y >= canvas_.height())
            return;
        std::uint8_t* p = canvas_.scanLine(y) + 3 * x;
        p[0] = std::uint8_t(~p[0]);
        p[1] = std::uint8_t(~p[1]);
        p[2] = std::uint8_t(~p[2]);
    };
    const int x0 = std::max(left, 0), x1 = std::min(right - 1, canvas_.width() - 1);
    for (int x = x0; x <= x1; ++x) {
        invert(x, top);
        if (bottom - 1 != top)
            invert(x, bottom - 1);
    }
    const int y0 = std::max(top + 1, 0), y1 = std::min(bottom - 2, canvas_.height() - 1);
    for (int y = y0; y <= y1; ++y) {
        invert(left, y);
        if (right - 1 != left)
            invert(right - 1, y);
    }
    update(LogicalCover(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), canvas_.devicePixelRatio()));
}

Point TForm3::DeviceAt(const QMouseEvent* e) const
{
    const QPoint p = DevicePixelAt(PrecisePosition(this, e), canvas_.isNull() ? devicePixelRatioF() : canvas_.devicePixelRatio());
    return {p.x(), p.y()};
}

void TForm3::Image1MouseDown(QMouseEvent* e)
{
    BandAnchor = DeviceAt(e);
    BandCorner = BandAnchor;
    Dragging = true;
}

void TForm3::Image1MouseMove(QMouseEvent* e)
{
    if (!Dragging || !(e->buttons() & Qt::LeftButton))
        return;
    DrawBand(BandAnchor, BandCorner);
    BandCorner = DeviceAt(e);
    DrawBand(BandAnchor, BandCorner);
}

void TForm3::Finish()
{
    releaseKeyboard();
    hide();
    Dragging = false;
    canvas_ = QImage();
}

void TForm3::Image1MouseUp(QMouseEvent* e)
{
    if (!Dragging)
        return; // a button held down before the overlay showed
    const Point at = DeviceAt(e);
    const int x = at.x, y = at.y;
    Finish();
    if (x == BandAnchor.x || y == BandAnchor.y) {
        main_->Run([this] { main_->ZoneCancelled(); });
        return;
    }
    const Rect zone = ToScreen({std::min(BandAnchor.x, x), std::min(BandAnchor.y, y), std::max(BandAnchor.x, x),
                                std::max(BandAnchor.y, y)});
    main_->Run([this, zone] { main_->ZoneSelected(zone); });
}

void TForm3::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && isVisible()) {
        Finish();
        main_->Run([this] { main_->ZoneCancelled(); });
        return;
    }
    QWidget::keyPressEvent(e);
}

void TForm3::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.setClipRect(e->rect());
    p.drawImage(QPointF(0, 0), canvas_);
}

} // namespace ekx
