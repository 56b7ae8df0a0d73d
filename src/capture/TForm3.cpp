#include "capture/TForm3.h"

#include "app/TForm1.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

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
}

void TForm3::ShowFrozen(const Bitmap& frozen, const Rect& desktop)
{
    canvas_ = QImage(desktop.width(), desktop.height(), QImage::Format_RGB888);
    canvas_.fill(Qt::black);
    for (int y = 0; y < std::min(frozen.height(), canvas_.height()); ++y) {
        const std::uint8_t* s = frozen.scanLine(y);
        std::uint8_t* d = canvas_.scanLine(y);
        for (int x = 0; x < std::min(frozen.width(), canvas_.width()); ++x) {
            d[3 * x] = s[3 * x + 2];
            d[3 * x + 1] = s[3 * x + 1];
            d[3 * x + 2] = s[3 * x];
        }
    }
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // Wayland places no window where a program asks: full screen on the
        // primary output is the one way to lie exactly over the screen.
        setScreen(QGuiApplication::primaryScreen());
        showFullScreen();
    } else {
        setGeometry(desktop.left, desktop.top, desktop.width(), desktop.height());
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
    QPainter p(&canvas_);
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    // Columns left .. right − 1 and rows top .. bottom − 1, as the zone.
    p.drawRect(QRect(QPoint(left, top), QPoint(right - 2, bottom - 2)));
    p.end();
    update(QRect(QPoint(left, top), QPoint(right, bottom)));
}

void TForm3::Image1MouseDown(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    BandAnchor = {at.x(), at.y()};
    BandCorner = BandAnchor;
    Dragging = true;
}

void TForm3::Image1MouseMove(QMouseEvent* e)
{
    if (!Dragging || !(e->buttons() & Qt::LeftButton))
        return;
    const QPoint at = e->position().toPoint();
    DrawBand(BandAnchor, BandCorner);
    BandCorner = {at.x(), at.y()};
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
    const QPoint at = e->position().toPoint();
    const int x = at.x(), y = at.y();
    Finish();
    if (x == BandAnchor.x || y == BandAnchor.y) {
        main_->Run([this] { main_->ZoneCancelled(); });
        return;
    }
    const Rect zone{std::min(BandAnchor.x, x), std::min(BandAnchor.y, y), std::max(BandAnchor.x, x),
                    std::max(BandAnchor.y, y)};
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
    p.drawImage(e->rect(), canvas_, e->rect());
}

} // namespace ekx
