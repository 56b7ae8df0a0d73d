// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window with a picture shown, driven with Qt Test mouse events on
// the picture, for the annotation tests.
#include "annotate/Pointers.h"
#include "annotate/TextLabel.h"
#include "app/ImageView.h"
#include "app/StatusBar.h"
#include "support/MainWindowFixture.h"
#include "support/Pictures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <functional>

namespace ekx::testing {

inline constexpr std::uint32_t kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0), kYellow = RGB(255, 255, 0);

inline Bitmap Solid(int w, int h, std::uint32_t colour)
{
    Bitmap b(w, h);
    b.fill(colour);
    return b;
}

class AnnotateTest : public MainWindowTest {
protected:
    // A capture in place, as the capture commands leave it.
    void Show(const Bitmap& picture)
    {
        form1->ClearHistory();
        form1->SetPicture(picture);
        form1->PushSnapshot();
        form1->document().forgetEdit();
        form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form1.get()));
    }
    ImageView* image() const { return form1->Image1(); }
    AnnotationState& state() const { return Annotation(*form1); }

    void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers keys = {})
    {
        QTest::mousePress(image(), b, keys, p);
        held_ |= b;
    }
    // A move with the buttons held; sent as the window would, so a point
    // outside the picture still reaches it.
    void Move(QPoint p, Qt::KeyboardModifiers keys = {})
    {
        QMouseEvent e(QEvent::MouseMove, p, image()->mapToGlobal(p), Qt::NoButton, held_, keys);
        QApplication::sendEvent(image(), &e);
    }
    void Release(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers keys = {})
    {
        held_ &= ~Qt::MouseButtons(b);
        QTest::mouseRelease(image(), b, keys, p);
    }
    void Drag(QPoint from, std::initializer_list<QPoint> moves, Qt::MouseButton b = Qt::LeftButton,
              Qt::KeyboardModifiers keys = {})
    {
        Press(from, b, keys);
        QPoint last = from;
        for (QPoint p : moves) {
            Move(p, keys);
            last = p;
        }
        Release(last, b, keys);
    }

    // Pixels where a and b differ.
    static int Differences(const Bitmap& a, const Bitmap& b)
    {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    }

    static bool SamePointer(const QCursor& cursor, const char* name)
    {
        const QCursor expected = LoadPointer(QString::fromLatin1(name));
        return cursor.shape() == Qt::BitmapCursor && cursor.hotSpot() == expected.hotSpot() &&
               cursor.pixmap().toImage() == expected.pixmap().toImage();
    }

    Qt::MouseButtons held_;
};

} // namespace ekx::testing
