// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/TForm3.h"

#include "app/DevicePixels.h"
#include "app/TForm1.h"
#include "core/capture/ScreenChoice.h"
#include "platform/qt/WindowSystem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace ekx {

namespace {

constexpr Qt::WindowFlags kOverlayFlags =
    Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;

// Qt's Wayland plugin acknowledges a configure that leaves the window's
// size as it is (a full-screen window already the output's size) without
// committing anything; sway waits for that commit before it puts the
// overlay on the screen, until its wait runs out (200 ms per change), and
// meanwhile the pointer's presses go to what lies under it, the frozen
// picture looking just like it. Every configure reports the window's
// states: repainted then, the window commits the acknowledgement at once.
class RepaintOnConfigure : public QObject {
public:
    static constexpr const char* kName = "repaintOnConfigure";
    RepaintOnConfigure(QWindow* window, QWidget* widget) : QObject(window), widget_(widget)
    {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::WindowStateChange)
            widget_->update();
        return false;
    }

private:
    QWidget* widget_;
};

} // namespace

std::vector<ScreenInPicture> ScreensInWholePicture(Point pictureSize)
{
    std::vector<ScreenOutput> logical;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* s : screens) {
        const QRect g = s->geometry();
        logical.push_back({{}, {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}, false});
    }
    const std::vector<ScreenOutput> placed = ScreensInPicture(logical, pictureSize);
    if (placed.size() != logical.size())
        return {};
    // Where the layout already counts device pixels (Mutter), every output
    // comes at one to one.
    const bool devicePixels = Windows().placesInDevicePixels();
    std::vector<ScreenInPicture> out;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const double perUnit = double(placed[i].rect.width()) / std::max(1, logical[i].rect.width());
        const double scale = devicePixels ? 1.0 : screens[qsizetype(i)]->devicePixelRatio();
        out.push_back({screens[qsizetype(i)], placed[i].rect, perUnit / scale});
    }
    return out;
}

// The window of a screen other than the one TForm3 itself covers: it shows
// its part of the canvas and hands its input to TForm3.
class OverlayPane : public QWidget {
public:
    OverlayPane(TForm3* form, std::size_t index) : QWidget(nullptr, kOverlayFlags), form_(form), index_(index)
    {
        setObjectName(QStringLiteral("Form3Pane"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setCursor(Qt::CrossCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        p.setClipRect(e->rect());
        if (index_ < form_->panes_.size())
            form_->PaintPane(p, form_->panes_[index_]);
    }
    void mousePressEvent(QMouseEvent* e) override { form_->PressAt(form_->CanvasAt(this, e)); }
    void mouseMoveEvent(QMouseEvent* e) override { form_->MoveAt(form_->CanvasAt(this, e), e->buttons()); }
    void mouseReleaseEvent(QMouseEvent* e) override { form_->ReleaseAt(form_->CanvasAt(this, e)); }
    // Escape wherever the keyboard is.
    void keyPressEvent(QKeyEvent* e) override { QCoreApplication::sendEvent(form_, e); }

private:
    TForm3* form_;
    std::size_t index_;
};

TForm3::TForm3(TForm1* main) : QWidget(nullptr, kOverlayFlags), main_(main)
{
    setObjectName(QStringLiteral("Form3"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    StartPointerTracking();
}

TForm3::~TForm3() = default;

bool TForm3::Owns(const QWidget* w) const
{
    return w == this
        || std::any_of(otherWindows_.begin(), otherWindows_.end(), [w](const auto& o) { return o.get() == w; });
}

void TForm3::ShowFrozen(const Bitmap& frozen, const Rect& frozenAt, const Rect& desktop)
{
    // Where windows are not placed as asked (Wayland), the overlay is one
    // full-screen window per output over the frozen picture of them all.
    const bool placed = Windows().placesWindows();
    const Rect area = placed ? desktop : frozenAt;
    origin_ = {area.left, area.top};
    canvas_ = QImage(area.width(), area.height(), QImage::Format_RGB888);
    canvas_.fill(Qt::black);
    // The frozen image where it lies on the desktop.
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
    panes_.clear();
    frozenScreens_.clear();
    const std::vector<ScreenInPicture> screens =
        placed ? std::vector<ScreenInPicture>() : ScreensInWholePicture({frozen.width(), frozen.height()});
    for (const ScreenInPicture& s : screens)
        frozenScreens_.push_back({{s.rect.left + frozenAt.left, s.rect.top + frozenAt.top,
                                   s.rect.right + frozenAt.left, s.rect.bottom + frozenAt.top},
                                  s.enlargement});
    // One frozen pixel per device pixel: the window is the desktop's
    // size in logical units, and the image carries the ratio.
    const qreal ratio = devicePixelRatioF();
    canvas_.setDevicePixelRatio(ratio);
    if (!screens.empty()) {
        ShowPanes(screens);
    } else if (!placed) {
        // A picture that is not of Qt's screens: shown from its corner on the primary one.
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

void TForm3::ShowPanes(const std::vector<ScreenInPicture>& screens)
{
    // This window on the primary output (else the first), a window of its
    // own on each other one; this one shown last, as the compositor gives
    // the keyboard to the window it mapped last.
    std::size_t own = 0;
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (screens[i].screen == QGuiApplication::primaryScreen())
            own = i;
    // Qt moves a window to the screen its geometry lies on: placed there
    // first, or a window's default place keeps it on the first output.
    const auto fullScreenOn = [](QWidget* window, QScreen* screen) {
        window->setScreen(screen);
        window->setGeometry(screen->geometry());
        window->showFullScreen();
        QWindow* handle = window->windowHandle();
        const QLatin1String name(RepaintOnConfigure::kName);
        if (handle && !handle->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
            new RepaintOnConfigure(handle, window);
    };
    otherWindows_.clear();
    for (std::size_t i = 0; i < screens.size(); ++i) {
        QWidget* window = this;
        if (i != own) {
            otherWindows_.push_back(std::make_unique<OverlayPane>(this, i));
            window = otherWindows_.back().get();
            fullScreenOn(window, screens[i].screen);
        }
        panes_.push_back({window, screens[i].screen, screens[i].rect});
    }
    fullScreenOn(this, screens[own].screen);
}

void TForm3::PaintPane(QPainter& p, const Pane& pane) const
{
    if (canvas_.isNull())
        return;
    const Rect& r = pane.inCanvas;
    // That part of the canvas, without a copy, over the whole window: one
    // to one at the picture's scale, reduced on a coarser output.
    QImage part(canvas_.constScanLine(r.top) + 3 * r.left, r.width(), r.height(), canvas_.bytesPerLine(),
                QImage::Format_RGB888);
    part.setDevicePixelRatio(double(r.width()) / std::max(1, pane.window->width()));
    p.drawImage(QPointF(0, 0), part);
}

Point TForm3::CanvasAt(const QWidget* window, const QMouseEvent* e) const
{
    const QPointF local = PrecisePosition(window, e);
    const auto pane = std::find_if(panes_.begin(), panes_.end(), [window](const Pane& p) { return p.window == window; });
    if (pane == panes_.end()) {
        const QPoint p = DevicePixelAt(local, canvas_.isNull() ? devicePixelRatioF() : canvas_.devicePixelRatio());
        return {p.x(), p.y()};
    }
    // Once a button is down, the pointer's events stay with the window it
    // went down on, also over another output: placed on the layout, then
    // read on the output it is over (the one pressed when it is over none).
    const auto unitsPerLocal = [](const Pane& p) {
        return double(p.screen->geometry().width()) / std::max(1, p.window->width());
    };
    const QRectF g = pane->screen->geometry();
    const QPointF onLayout = g.topLeft() + local * unitsPerLocal(*pane);
    const Pane* over = &*pane;
    for (const Pane& p : panes_)
        if (QRectF(p.screen->geometry()).contains(onLayout))
            over = &p;
    const QPointF there = (onLayout - QRectF(over->screen->geometry()).topLeft()) / unitsPerLocal(*over);
    // The device pixel of that output, then where it lies in the canvas.
    const qreal dpr = over->window->devicePixelRatioF();
    const int deviceWidth = std::max(1, int(std::lround(over->window->width() * dpr)));
    const int deviceHeight = std::max(1, int(std::lround(over->window->height() * dpr)));
    const QPoint d = DevicePixelAt(there, dpr);
    const Rect& r = over->inCanvas;
    return {r.left + int(std::lround(double(std::clamp(d.x(), 0, deviceWidth)) * r.width() / deviceWidth)),
            r.top + int(std::lround(double(std::clamp(d.y(), 0, deviceHeight)) * r.height() / deviceHeight))};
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
    const QRect band(QPoint(left, top), QPoint(right - 1, bottom - 1));
    if (panes_.empty()) {
        update(LogicalCover(band, canvas_.devicePixelRatio()));
        return;
    }
    for (const Pane& pane : panes_) {
        const Rect& r = pane.inCanvas;
        const QRect part = band.intersected(QRect(r.left, r.top, r.width(), r.height()));
        if (!part.isEmpty())
            pane.window->update(
                LogicalCover(part.translated(-r.left, -r.top), double(r.width()) / std::max(1, pane.window->width())));
    }
}

void TForm3::Image1MouseDown(QMouseEvent* e) { PressAt(DeviceAt(e)); }

void TForm3::Image1MouseMove(QMouseEvent* e) { MoveAt(DeviceAt(e), e->buttons()); }

void TForm3::Image1MouseUp(QMouseEvent* e) { ReleaseAt(DeviceAt(e)); }

void TForm3::PressAt(Point at)
{
    BandAnchor = at;
    BandCorner = BandAnchor;
    Dragging = true;
}

void TForm3::MoveAt(Point at, Qt::MouseButtons buttons)
{
    if (!Dragging || !(buttons & Qt::LeftButton))
        return;
    DrawBand(BandAnchor, BandCorner);
    BandCorner = at;
    DrawBand(BandAnchor, BandCorner);
}

void TForm3::Finish()
{
    releaseKeyboard();
    hide();
    // Hidden, not destroyed: the release that ends the choice may be one
    // of their own events.
    for (const auto& w : otherWindows_)
        w->hide();
    Dragging = false;
    canvas_ = QImage();
}

void TForm3::ReleaseAt(Point at)
{
    if (!Dragging)
        return; // a button held down before the overlay showed
    const int x = at.x, y = at.y;
    Finish();
    if (x == BandAnchor.x || y == BandAnchor.y) {
        Chosen(std::nullopt);
        return;
    }
    Chosen(ToScreen({std::min(BandAnchor.x, x), std::min(BandAnchor.y, y), std::max(BandAnchor.x, x),
                     std::max(BandAnchor.y, y)}));
}

void TForm3::Chosen(const std::optional<Rect>& zone)
{
    if (!zone)
        main_->Run([this] { main_->ZoneCancelled(); });
    else
        main_->Run([this, zone = *zone] { main_->ZoneSelected(zone); });
}

void TForm3::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && isVisible()) {
        Finish();
        Chosen(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(e);
}

void TForm3::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.setClipRect(e->rect());
    if (!panes_.empty()) {
        for (const Pane& pane : panes_)
            if (pane.window == this)
                PaintPane(p, pane);
        return;
    }
    p.drawImage(QPointF(0, 0), canvas_);
}

} // namespace ekx
