// SPDX-License-Identifier: GPL-3.0-or-later
// The picture and its history as a document apart from the window: one
// changed() per change of the picture, which the picture view follows
// whoever made the change.
#include "app/Document.h"
#include "app/ImageView.h"
#include "support/MainWindowFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace ekx::testing {
namespace {

Bitmap Filled(int w, int h, std::uint8_t value)
{
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        std::fill_n(b.scanLine(y), 3 * w, value);
    return b;
}

TEST(Document, OneChangedPerChangeOfThePicture)
{
    TestApp();
    Document document;
    int changes = 0;
    QObject::connect(&document, &Document::changed, [&] { ++changes; });
    const struct {
        const char* step;
        std::function<void()> run;
        int changes;           // signals it sends
        std::uint8_t pixel;    // the picture's first byte after it
    } steps[] = {
        {"set", [&] { document.setPicture(Filled(4, 3, 10)); }, 1, 10},
        {"push", [&] { document.push(); }, 0, 10},
        {"set again", [&] { document.setPicture(Filled(4, 3, 20)); }, 1, 20},
        {"push again", [&] { document.push(); }, 0, 20},
        {"undo", [&] { document.undo(); }, 1, 10},
        {"redo", [&] { document.redo(); }, 1, 20},
        {"changed in place", [&] { document.picture().scanLine(0)[0] = 30; document.touch(); }, 1, 30},
        {"clear", [&] { document.clear(); }, 0, 30},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        changes = 0;
        s.run();
        EXPECT_EQ(changes, s.changes);
        EXPECT_EQ(document.picture().scanLine(0)[0], s.pixel);
    }
    EXPECT_FALSE(document.canUndo());
    EXPECT_FALSE(document.canRedo());
}

class DocumentView : public MainWindowTest {};

TEST_F(DocumentView, ThePictureViewFollowsTheDocument)
{
    // Changed through the document alone, as a command would: the view
    // takes the new size without being told by the window.
    const qreal ratio = form1->Image1()->devicePixelRatioF();
    for (const QSize picture : {QSize(123, 45), QSize(246, 90)}) {
        form1->document().setPicture(Filled(picture.width(), picture.height(), 0));
        EXPECT_EQ(form1->Image1()->size(), QSize(int(std::ceil(picture.width() / ratio)),
                                                 int(std::ceil(picture.height() / ratio))));
    }
}

} // namespace
} // namespace ekx::testing
