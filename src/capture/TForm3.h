// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The zone overlay: the frozen screen, full size, on which a rectangle is
// dragged. The rubber band inverts the pixels it covers, so drawing it again
// at the same place erases it exactly.
#include "core/Bitmap.h"
#include "core/Geometry.h"

#include <QImage>
#include <QWidget>

namespace ekx {

class TForm1;

class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(TForm1* main);

    // Shows the frozen image, read from the screen at frozenAt, where it
    // lies in an overlay over the desktop rectangle (both in screen
    // coordinates); what of the desktop it does not cover is black. Under
    // Wayland the overlay lies over the primary screen, which frozenAt is.
    void ShowFrozen(const Bitmap& frozen, const Rect& frozenAt, const Rect& desktop);
    // A rectangle of the overlay (device pixels from its top-left corner)
    // in screen coordinates.
    Rect ToScreen(const Rect& r) const
    {
        return {r.left + origin_.x, r.top + origin_.y, r.right + origin_.x, r.bottom + origin_.y};
    }
    // What the overlay shows now: the frozen image and the band.
    const QImage& Canvas() const { return canvas_; }

    void Image1MouseDown(QMouseEvent* e);
    void Image1MouseMove(QMouseEvent* e);
    void Image1MouseUp(QMouseEvent* e);

    // The device pixel under the pointer, from the overlay's top-left corner.
    Point DeviceAt(const QMouseEvent* e) const;

    bool Dragging = false;
    Point BandAnchor;
    Point BandCorner;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override { Image1MouseDown(e); }
    void mouseMoveEvent(QMouseEvent* e) override { Image1MouseMove(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Image1MouseUp(e); }
    void keyPressEvent(QKeyEvent* e) override;

private:
    void DrawBand(const Point& from, const Point& to);
    void Finish();
    TForm1* main_;
    QImage canvas_;
    Point origin_; // the overlay's top-left corner on the screen
};

} // namespace ekx
