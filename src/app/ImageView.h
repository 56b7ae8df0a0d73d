// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Image1: shows the picture at its own size and passes the mouse to the
// annotation controller's gestures.
#include "core/Bitmap.h"

#include <QWidget>

#include <functional>

namespace ekx {

class ImageView : public QWidget {
    Q_OBJECT
public:
    ImageView(const Bitmap& picture, QWidget* parent);
    // Takes the picture's size when it has one (auto-size), then repaints.
    void pictureChanged();
    // The picture's rows wrapped, no copy.
    QImage wrapped() const;
    // The picture pixel under the pointer of an event of the view.
    QPoint pixelAt(const QMouseEvent* e) const;
    // The picture pixel whose corner is nearest a logical position.
    QPoint pixelOf(const QPoint& logical) const;
    // Repaints the part of the view that shows these picture pixels.
    void updatePixels(const QRect& pixels);
    // These picture pixels shaded inside a dashed outline, drawn over the
    // picture (never into it); an empty rectangle removes it.
    void setBand(const QRect& pixels);

    std::function<void(QMouseEvent*)> onMouseDown, onMouseMove, onMouseUp, onDoubleClick;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    static constexpr int kBandWidth = 2; // the outline of a zone being hidden, in picture pixels
    const Bitmap& picture_;
    QRect band_;
};

} // namespace ekx
