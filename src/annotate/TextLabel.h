// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The floating text label over the picture and its dotted frame.
#include <QLabel>
#include <QWidget>

#include <functional>

namespace ekx {

// Texte: transparent (only its glyphs show), sized to its caption; passes
// the mouse to the annotation controller. On a scaled desktop it shows the
// text as the picture will get it: one picture pixel on one device pixel.
class FloatingLabel : public QLabel {
    Q_OBJECT
public:
    explicit FloatingLabel(QWidget* parent);
    std::function<void(QMouseEvent*)> onMouseDown, onMouseMove, onMouseUp, onDoubleClick;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The text as drawn into a picture, in picture pixels, transparent
    // between the glyphs.
    QImage PictureText() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// Shape1: a dotted outline that inverts what lies beneath it on screen.
// It never reaches the picture and lets the mouse through.
class DottedFrame : public QWidget {
    Q_OBJECT
public:
    explicit DottedFrame(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace ekx
