// SPDX-License-Identifier: GPL-3.0-or-later
// A gesture over the picture cut short by a shortcut while the button is
// still held: another tool (Ctrl+E / Ctrl+S), undo (Ctrl+Z) or redo
// (Ctrl+Shift+Z). Nothing of it may stay behind or be recorded, and the
// drawing surface must stay as the tools left it.
#include "test_annotate_fixture.h"

using namespace ekx;
using namespace ekx::testing;

namespace {

enum class Cut { ToolChange, Undo, Redo };

class Interrupted : public AnnotateTest {
protected:
    void SetUp() override
    {
        AnnotateTest::SetUp();
        form1->activateWindow();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers keys) { QTest::keyClick(form1.get(), key, keys); }
    void Select(AnnotationTool tool)
    {
        switch (tool) {
        case AnnotationTool::Highlighter: form1->Surligneur1Click(); break;
        case AnnotationTool::Pen: form1->Stylet1Click(); break;
        case AnnotationTool::Arrow: form1->Fleche_Click(); break;
        case AnnotationTool::Rectangle: form1->Rectangle1Click(); break;
        case AnnotationTool::Text: form1->Texte1Click(); break;
        }
    }
};

} // namespace

// Each tool that draws while dragged, cut by each kind of interruption: the
// picture ends as the interruption left it, moves after it and the release
// add nothing, and a later move with no button held draws no rubber band.
TEST_F(Interrupted, DragsEndCleanly)
{
    const struct {
        AnnotationTool tool;
        Cut cut;
    } cases[] = {
        {AnnotationTool::Rectangle, Cut::ToolChange}, {AnnotationTool::Rectangle, Cut::Undo},
        {AnnotationTool::Rectangle, Cut::Redo},       {AnnotationTool::Arrow, Cut::ToolChange},
        {AnnotationTool::Arrow, Cut::Undo},           {AnnotationTool::Arrow, Cut::Redo},
        {AnnotationTool::Pen, Cut::ToolChange},       {AnnotationTool::Pen, Cut::Undo},
        {AnnotationTool::Pen, Cut::Redo},             {AnnotationTool::Highlighter, Cut::ToolChange},
        {AnnotationTool::Highlighter, Cut::Undo},     {AnnotationTool::Highlighter, Cut::Redo},
    };
    const Bitmap noise = Noise(200, 160);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tool " << int(c.tool) << ", cut " << int(c.cut));
        Show(noise);
        // A recorded pen line, to have something to undo or redo.
        form1->Stylet1Click();
        Drag({10, 150}, {{190, 150}});
        ASSERT_EQ(form1->history().count(), 2);
        if (c.cut == Cut::Redo)
            form1->Dfaire1Click();
        const Bitmap before = form1->picture();
        const int count = form1->history().count(), index = form1->history().index();

        Select(c.tool);
        Press({40, 40});
        Move({120, 90});
        Move({130, 100});
        ASSERT_NE(form1->picture(), before) << "the drag shows on the picture";
        Bitmap expected = before;
        bool records = false;
        switch (c.cut) {
        case Cut::ToolChange:
            if (c.tool == AnnotationTool::Pen)
                Key(Qt::Key_S, Qt::ControlModifier);
            else
                Key(Qt::Key_E, Qt::ControlModifier);
            // Lines and highlighting already drawn stay and are recorded;
            // a rubber band goes.
            if (c.tool == AnnotationTool::Pen || c.tool == AnnotationTool::Highlighter) {
                expected = form1->picture();
                records = true;
            }
            break;
        case Cut::Undo:
            Key(Qt::Key_Z, Qt::ControlModifier);
            expected = form1->history().at(index - 1);
            break;
        case Cut::Redo:
            Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            expected = form1->history().at(index + 1);
            break;
        }
        EXPECT_EQ(Differences(form1->picture(), expected), 0) << "right after the interruption";
        Move({150, 120});
        Move({60, 130});
        Release({60, 130});
        EXPECT_EQ(Differences(form1->picture(), expected), 0) << "after the release";
        EXPECT_EQ(form1->history().count(), count + (records ? 1 : 0));
        if (records) {
            EXPECT_EQ(form1->history().at(count), expected);
        }

        // Back to the tool: no band follows the pointer, no button held.
        Select(c.tool);
        Move({100, 20});
        EXPECT_EQ(Differences(form1->picture(), expected), 0) << "a move with no button";
        // And the next drag works as usual.
        Drag({20, 20}, {{60, 60}});
        EXPECT_NE(form1->picture(), expected);
        EXPECT_EQ(form1->history().count(), count + (records ? 2 : 1));
        EXPECT_EQ(form1->history().at(form1->history().count() - 1), form1->picture());
    }
}

// Redo, and undo once the surface is clean, draw the snapshot over the
// picture: its surface keeps the pen, brush and position of the last tool.
// Only the first undo after highlighting starts a fresh surface.
TEST_F(Interrupted, HistoryKeepsTheDrawingSurfaceUnlessUndoCleansIt)
{
    const Bitmap white = Solid(200, 120, kWhite);
    Show(white);
    form1->Fleche_Click();
    Drag({20, 20}, {{150, 80}});
    Drag({20, 100}, {{150, 100}});
    const DrawingSurface arrow = state().Canvas;
    ASSERT_NE(arrow, DrawingSurface()) << "the arrow set a red pen and brush";

    form1->Dfaire1Click(); // the first undo: a fresh surface
    EXPECT_TRUE(form1->document().canvasClean());
    EXPECT_EQ(state().Canvas, DrawingSurface());

    form1->Fleche_Click();
    Drag({20, 100}, {{150, 100}});
    const DrawingSurface again = state().Canvas;
    form1->Dfaire1Click(); // clean already: the surface stays
    EXPECT_EQ(state().Canvas, again);
    form1->Rfaire1Click();
    EXPECT_EQ(state().Canvas, again);

    form1->Surligneur1Click();
    Drag({20, 60}, {{40, 60}});
    EXPECT_FALSE(form1->document().canvasClean());
    form1->Rfaire1Click(); // nothing to redo: nothing changes
    EXPECT_NE(state().Canvas, DrawingSurface());
    form1->Dfaire1Click();
    EXPECT_EQ(state().Canvas, DrawingSurface());
}
