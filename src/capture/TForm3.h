// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The zone overlay: the frozen desktop, every screen in its place, on which
// a rectangle is dragged. The rubber band inverts the pixels it covers, so
// drawing it again at the same place erases it exactly.
#include "core/Bitmap.h"
#include "core/Geometry.h"
#include "core/capture/ZoneCut.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QScreen;

namespace ekx {

class TForm1;

// One of Qt's screens (a Wayland session's outputs) in a picture of the
// whole layout, as grim, KWin and the portal take it: where it lies from
// the picture's corner, and how many of the picture's pixels make one of
// its device pixels.
struct ScreenInPicture {
    QScreen* screen;
    Rect rect;
    double enlargement;
};
// Qt's screens placed in such a picture; empty when the picture is not of
// that layout (another shape).
std::vector<ScreenInPicture> ScreensInWholePicture(Point pictureSize);

class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(TForm1* main);
    ~TForm3() override;

    // Shows the frozen image, read from the screen at frozenAt, where it
    // lies in an overlay over the desktop rectangle (both in screen
    // coordinates); what of the desktop it does not cover is black. Where
    // windows are not placed as asked (Wayland), one full-screen window per
    // output shows that output's part of the frozen picture of them all.
    void ShowFrozen(const Bitmap& frozen, const Rect& frozenAt, const Rect& desktop);
    // A rectangle of the overlay (device pixels from its top-left corner)
    // in screen coordinates.
    Rect ToScreen(const Rect& r) const
    {
        return {r.left + origin_.x, r.top + origin_.y, r.right + origin_.x, r.bottom + origin_.y};
    }
    // What the overlay shows now: the frozen image and the band.
    const QImage& Canvas() const { return canvas_; }
    // The screens the frozen picture shows enlarged, in screen coordinates,
    // as the last ShowFrozen found them: what a zone's cut needs.
    const std::vector<FrozenScreen>& FrozenScreens() const { return frozenScreens_; }
    // Whether w is one of the overlay's windows.
    bool Owns(const QWidget* w) const;

    void Image1MouseDown(QMouseEvent* e);
    void Image1MouseMove(QMouseEvent* e);
    void Image1MouseUp(QMouseEvent* e);

    // The device pixel under the pointer, from the overlay's top-left corner.
    Point DeviceAt(const QMouseEvent* e) const { return CanvasAt(this, e); }

    bool Dragging = false;
    Point BandAnchor;
    Point BandCorner;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override { Image1MouseDown(e); }
    void mouseMoveEvent(QMouseEvent* e) override { Image1MouseMove(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Image1MouseUp(e); }
    void keyPressEvent(QKeyEvent* e) override;
    // The choice made: a zone in screen coordinates, or nothing (a band of
    // no width or height, Escape); the overlay is already hidden.
    virtual void Chosen(const std::optional<Rect>& zone);

private:
    friend class OverlayPane;
    // One screen's window and the part of the canvas it shows.
    struct Pane {
        QWidget* window;
        QScreen* screen;
        Rect inCanvas;
    };
    void PressAt(Point at);
    void MoveAt(Point at, Qt::MouseButtons buttons);
    void ReleaseAt(Point at);
    // The canvas pixel under the pointer of an event delivered to window,
    // one of the overlay's.
    Point CanvasAt(const QWidget* window, const QMouseEvent* e) const;
    void PaintPane(QPainter& p, const Pane& pane) const;
    void ShowPanes(const std::vector<ScreenInPicture>& screens);
    void DrawBand(const Point& from, const Point& to);
    void Finish();
    TForm1* main_;
    QImage canvas_;
    Point origin_; // the overlay's top-left corner on the screen
    std::vector<Pane> panes_; // none: this one window shows the whole canvas
    std::vector<std::unique_ptr<QWidget>> otherWindows_;
    std::vector<FrozenScreen> frozenScreens_;
};

} // namespace ekx
