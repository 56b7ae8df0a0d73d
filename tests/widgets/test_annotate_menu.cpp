// SPDX-License-Identifier: GPL-3.0-or-later
// The tool menu, the tool and colour choices, the pointers and the gesture
// frame's rules.
#include "annotate/TForm4.h"
#include "test_annotate_fixture.h"

#include <QActionGroup>
#include <QContextMenuEvent>

using namespace ekx;
using namespace ekx::testing;

namespace {

using AnnotateMenu = AnnotateTest;

// The search goes through the submenus too, so colour items are found by name alone. A name that
// matches nothing gives null, which the callers dereference without a check.
QAction* Item(TForm1& form, const char* name)
{
    return form.PopupMenu1()->findChild<QAction*>(QString::fromLatin1(name));
}

// Walks the menu in display order: "name|caption|shortcut|checked" per item,
// submenu items indented by two spaces.
void Walk(QMenu* menu, const QString& indent, QStringList& out)
{
    // An item is written before its submenu is entered, so a parent line stands above its
    // children. The last field stays empty for an item that cannot be checked, which keeps it
    // apart from "off". Portable shortcut text keeps the strings the same on every platform. For
    // example, the checked yellow marker one level down gives "  Jaune_m|Jaune|Ctrl+S|on".
    for (QAction* a : menu->actions()) {
        const QString name = a->isSeparator() ? QStringLiteral("-") : a->objectName();
        out << indent + name + QLatin1Char('|') + a->text() + QLatin1Char('|') +
                   a->shortcut().toString(QKeySequence::PortableText) + QLatin1Char('|') +
                   (a->isCheckable() ? (a->isChecked() ? QStringLiteral("on") : QStringLiteral("off")) : QString());
        if (a->menu())
            Walk(a->menu(), indent + QStringLiteral("  "), out);
    }
}

// A right click delivered as the window system delivers it, so the
// toolkit's own context-menu rules run.
bool RightClickShowsMenu(TForm1& form, QPoint p)
{
    // The click goes to the window handle and not to a widget, so p is in the window's coordinates
    // and points on the picture have to be mapped first.
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, p);
    const bool shown = form.PopupMenu1()->isVisible();
    // Hidden again before returning, so that the next call starts with no popup open and its
    // result is not left over from this one.
    form.PopupMenu1()->hide();
    return shown;
}

} // namespace

// The whole list is compared at once, so an added, missing, moved or renamed item fails, as does a
// changed shortcut or default colour.
TEST_F(AnnotateMenu, HoldsEveryItemInDisplayOrder)
{
    QStringList items;
    Walk(form1->PopupMenu1(), QString(), items);
    const QStringList expected = {
        "Surligneur1|Surligneur||",
        "  Jaune_m|Jaune|Ctrl+S|on",
        "  Vert1|Vert||off",
        "  Bleu_m|Bleu||off",
        "  Rouge_m|Fuchsia||off",
        "Fleche_|Fléche||",
        "  Rouge2|Rouge|Ctrl+F|on",
        "  Bleu2|Bleu||off",
        "  Jaune2|Jaune||off",
        "  Noir2|Noir||off",
        "Stylet1|Stylet||",
        "  Rouge1|Rouge|Ctrl+E|on",
        "  Bleu1|Bleu||off",
        "  Jaune1|Jaune||off",
        "  Noir1|Noir||off",
        "Texte1|Texte|Ctrl+T|",
        "Rectangle1|Rectangle||",
        "  Rouge3|Rouge||on",
        "  Vert2|Vert||off",
        "  Jaune3|Jaune||off",
        "  Noir3|Noir||off",
        "Masquer1|Masquer||",
        "  Noir4|Noir|Ctrl+H|on",
        "  Blanc1|Blanc||off",
        "  Pixeliser1|Pixeliser||off",
        "-|||",
        "Redimen1|Redimensionner||",
        "Effetngatif1|Effet négatif photo||",
        "CopierTexte1|Copier le texte|Ctrl+Shift+C|",
        "-|||",
        "Dfaire1|Défaire|Ctrl+Z|",
        "Rfaire1|Réfaire|Ctrl+Shift+Z|",
        "-|||",
        "Reglages|Réglages|Ctrl+R|",
    };
    EXPECT_EQ(items, expected);

    // One checked item per colour group, whatever is picked.
    Item(*form1, "Bleu2")->trigger();
    // The arrow's blue unchecks the arrow's red, while the pen's red stays checked: each colour
    // group is exclusive only within itself.
    EXPECT_FALSE(Item(*form1, "Rouge2")->isChecked());
    EXPECT_TRUE(Item(*form1, "Bleu2")->isChecked());
    EXPECT_TRUE(Item(*form1, "Rouge1")->isChecked());
}

// The highlighter is active from the start, yet its marker pointer is not shown until a tool or
// colour handler sets it.
TEST_F(AnnotateMenu, StartsWithTheHighlighterAndTheDefaultArrow)
{
    EXPECT_EQ(state().ActiveTool, AnnotationTool::Highlighter);
    EXPECT_EQ(image()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(form1->document().editPending());
    EXPECT_FALSE(form1->document().canvasClean());
}

TEST_F(AnnotateMenu, PointersAreLoadedByNameWhateverTheCase)
{
    struct Case { const char* name; QPoint hotspot; };
    const Case cases[] = {{"feutre_jaune", {14, 15}}, {"FEUTRE_VERT", {14, 15}}, {"Feutre_Bleu", {14, 15}},
                          {"feutre_ROUGE", {14, 15}}, {"STYLET", {0, 31}}};
    for (const Case& c : cases) {
        const QCursor cursor = LoadPointer(QString::fromLatin1(c.name));
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << c.name;
        EXPECT_EQ(cursor.hotSpot(), c.hotspot) << c.name;
        EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32)) << c.name;
        const QImage resource(QStringLiteral(":/cursors/%1.png").arg(QString::fromLatin1(c.name).toLower()));
        // Both images are brought to one format before comparing, because a pixmap may hold its
        // pixels in another format than the loaded PNG, and QImage's comparison can fail on that
        // alone.
        const auto premultiplied = QImage::Format_ARGB32_Premultiplied;
        EXPECT_EQ(cursor.pixmap().toImage().convertToFormat(premultiplied), resource.convertToFormat(premultiplied))
            << c.name;
    }
    // An unknown name falls back to the plain arrow instead of an empty bitmap cursor.
    EXPECT_EQ(LoadPointer(QStringLiteral("nothing")).shape(), Qt::ArrowCursor);
}

TEST_F(AnnotateMenu, ToolHandlersSetToolAndPointer)
{
    // A null pointer name means that the cursor is a standard shape and the shape check is enough.
    // For bitmap cursors the image must be compared as well, since the pen and all the markers
    // share the same shape.
    struct Case { void (TForm1::*handler)(); AnnotationTool tool; Qt::CursorShape shape; const char* pointer; };
    const Case cases[] = {
        {&TForm1::Stylet1Click, AnnotationTool::Pen, Qt::BitmapCursor, "stylet"},
        {&TForm1::Fleche_Click, AnnotationTool::Arrow, Qt::CrossCursor, nullptr},
        {&TForm1::Rectangle1Click, AnnotationTool::Rectangle, Qt::CrossCursor, nullptr},
        {&TForm1::Surligneur1Click, AnnotationTool::Highlighter, Qt::BitmapCursor, "feutre_jaune"},
        {&TForm1::Texte1Click, AnnotationTool::Text, Qt::ArrowCursor, nullptr},
    };
    for (const Case& c : cases) {
        (form1.get()->*c.handler)();
        EXPECT_EQ(state().ActiveTool, c.tool);
        EXPECT_EQ(image()->cursor().shape(), c.shape);
        if (c.pointer) {
            EXPECT_TRUE(SamePointer(image()->cursor(), c.pointer)) << c.pointer;
        }
    }
    EXPECT_TRUE(form4->isVisible());
    // The text tool opened this window; it is closed before the colour checks go on with the main
    // window.
    form4->hide();

    // A highlighter colour shows its own marker at once; the tool stays.
    form1->Fleche_Click();
    // The arrow is chosen first so that a colour handler which also switched the tool would be
    // noticed. Picking green, for instance, checks Vert1 and shows feutre_vert while the active
    // tool remains Arrow.
    struct Colour { void (TForm1::*handler)(); const char* item; const char* pointer; };
    const Colour colours[] = {{&TForm1::Vert1Click, "Vert1", "feutre_vert"},
                              {&TForm1::Bleu_mClick, "Bleu_m", "feutre_bleu"},
                              {&TForm1::Rouge_mClick, "Rouge_m", "feutre_rouge"},
                              {&TForm1::Jaune_mClick, "Jaune_m", "feutre_jaune"}};
    for (const Colour& c : colours) {
        (form1.get()->*c.handler)();
        EXPECT_TRUE(Item(*form1, c.item)->isChecked()) << c.item;
        EXPECT_TRUE(SamePointer(image()->cursor(), c.pointer)) << c.item;
        EXPECT_EQ(state().ActiveTool, AnnotationTool::Arrow);
    }
    // The marker of the checked colour comes back with the tool.
    form1->Vert1Click();
    // Going through the pen replaces the marker pointer, so the green one seen afterwards must
    // have been set again from the checked item.
    form1->Stylet1Click();
    form1->Surligneur1Click();
    EXPECT_TRUE(SamePointer(image()->cursor(), "feutre_vert"));
}

// Each of the four shortcuts is tried from each of five tools, twenty runs in all. A shortcut must
// select its tool and also check the first colour of that tool's group, whatever was checked
// before.
TEST_F(AnnotateMenu, ShortcutsRunTheAncestorsFromAnyTool)
{
    Show(Solid(50, 40, kWhite));
    // Qt matches shortcuts against the active window, so the key clicks below need this one to be
    // active.
    form1->activateWindow();
    struct Case { Qt::Key key; AnnotationTool tool; const char* item; const char* pointer; };
    const Case cases[] = {
        {Qt::Key_E, AnnotationTool::Pen, "Rouge1", "stylet"},
        {Qt::Key_S, AnnotationTool::Highlighter, "Jaune_m", "feutre_jaune"},
        {Qt::Key_F, AnnotationTool::Arrow, "Rouge2", nullptr},
        {Qt::Key_H, AnnotationTool::Hide, "Noir4", nullptr},
    };
    void (TForm1::*const tools[])() = {&TForm1::Surligneur1Click, &TForm1::Stylet1Click, &TForm1::Fleche_Click,
                                       &TForm1::Rectangle1Click, &TForm1::Masquer1Click};
    for (const Case& c : cases)
        for (auto tool : tools) {
            (form1.get()->*tool)();
            // These four calls move every group concerned off its shortcut's item: Rouge1, Rouge2,
            // Jaune_m and Noir4 all become unchecked. Without them the isChecked test below would
            // pass on the defaults, even if the shortcut left the colours alone.
            form1->Noir1Click();
            form1->Noir2Click();
            form1->Vert1Click();
            form1->Pixeliser1Click();
            QTest::keyClick(form1.get(), c.key, Qt::ControlModifier);
            EXPECT_EQ(state().ActiveTool, c.tool) << c.item;
            EXPECT_TRUE(Item(*form1, c.item)->isChecked()) << c.item;
            if (c.pointer) {
                EXPECT_TRUE(SamePointer(image()->cursor(), c.pointer)) << c.item;
            } else {
                EXPECT_EQ(image()->cursor().shape(), Qt::CrossCursor) << c.item;
            }
        }
    // No popup is needed for them: automatic popup is still off.
    EXPECT_FALSE(state().AutoPopup);
    QTest::keyClick(form1.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(state().ActiveTool, AnnotationTool::Text);
    EXPECT_TRUE(form4->isVisible());
    form4->hide();
}

TEST_F(AnnotateMenu, PopsUpOnlyOnceAShownPictureWasPressed)
{
    // Shown directly and not through Show(), because the first half needs the window without a
    // picture.
    form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form1.get()));
    const QPoint elsewhere(form1->width() - 4, 20); // beside the toolbar
    auto onPicture = [&](QPoint p) { return image()->mapTo(form1.get(), p); };

    // No picture: a press on the picture area does not switch it on.
    EXPECT_FALSE(RightClickShowsMenu(*form1, onPicture({10, 10})));
    EXPECT_FALSE(RightClickShowsMenu(*form1, elsewhere));

    form1->SetPicture(Solid(60, 40, kWhite));
    form1->PushSnapshot();
    // A picture alone is not enough: it has to be pressed first. After one left click on it the
    // menu opens for right clicks beside the picture as well.
    EXPECT_FALSE(RightClickShowsMenu(*form1, elsewhere));
    QTest::mouseClick(form1->windowHandle(), Qt::LeftButton, {}, onPicture({10, 10}));
    EXPECT_TRUE(state().AutoPopup);
    EXPECT_TRUE(RightClickShowsMenu(*form1, elsewhere));
    EXPECT_TRUE(RightClickShowsMenu(*form1, onPicture({20, 20})));
}

TEST_F(AnnotateMenu, FirstRightClickOnThePictureShowsTheMenu)
{
    Show(Solid(60, 40, kWhite));
    // No left click comes before this one. The right press on the picture switches automatic popup
    // on in time for the same click to open the menu.
    EXPECT_TRUE(RightClickShowsMenu(*form1, image()->mapTo(form1.get(), QPoint(5, 5))));
}

// Escape on the menu itself changes the tool: the arrow was active, and the highlighter is
// afterwards. Bleu_m was checked before the arrow was chosen and stays checked, hence the blue
// marker and not the default yellow.
TEST_F(AnnotateMenu, EscapeLeavesTheHighlighterWithItsMarker)
{
    Show(Solid(60, 40, kWhite));
    form1->Bleu_mClick();
    form1->Fleche_Click();
    form1->PopupMenu1()->popup(form1->mapToGlobal(QPoint(50, 50)));
    ASSERT_TRUE(form1->PopupMenu1()->isVisible());
    // Sent to the menu and not to the form, since an open popup is what receives the keyboard.
    QTest::keyClick(form1->PopupMenu1(), Qt::Key_Escape);
    EXPECT_FALSE(form1->PopupMenu1()->isVisible());
    EXPECT_EQ(state().ActiveTool, AnnotationTool::Highlighter);
    EXPECT_TRUE(SamePointer(image()->cursor(), "feutre_bleu"));
}

// Only the opening of the submenu can select the tool here: no colour is triggered and no tool
// handler is called.
TEST_F(AnnotateMenu, OpeningAToolSubmenuSelectsTheTool)
{
    Show(Solid(60, 40, kWhite));
    struct Case { const char* submenu; AnnotationTool tool; Qt::CursorShape shape; };
    const Case cases[] = {{"Fleche_", AnnotationTool::Arrow, Qt::CrossCursor},
                          {"Stylet1", AnnotationTool::Pen, Qt::BitmapCursor},
                          {"Rectangle1", AnnotationTool::Rectangle, Qt::CrossCursor},
                          {"Masquer1", AnnotationTool::Hide, Qt::CrossCursor}};
    for (const Case& c : cases) {
        QMenu* menu = form1->PopupMenu1();
        menu->popup(form1->mapToGlobal(QPoint(50, 50)));
        QMenu* sub = menu->findChild<QMenu*>(QString::fromLatin1(c.submenu));
        // An assertion that stops the test, because sub is dereferenced on the next line.
        ASSERT_NE(sub, nullptr) << c.submenu;
        menu->setActiveAction(sub->menuAction());
        QTest::keyClick(menu, Qt::Key_Right); // opens the submenu
        EXPECT_TRUE(sub->isVisible()) << c.submenu;
        // Leaving without a colour.
        QTest::keyClick(sub, Qt::Key_Escape);
        // Hidden by call and not by a second Escape, which would select the highlighter and
        // overwrite the tool that is checked next.
        menu->hide();
        EXPECT_EQ(state().ActiveTool, c.tool) << c.submenu;
        EXPECT_EQ(image()->cursor().shape(), c.shape) << c.submenu;
    }
}

// Every tool handler is run first, so the drags meet each of these tools as the active one.
// Neither button may start a gesture, record a step or switch on automatic popup while the picture
// is empty.
TEST_F(AnnotateMenu, NothingHappensWhileNoPictureIsShown)
{
    form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form1.get()));
    void (TForm1::*const tools[])() = {&TForm1::Surligneur1Click, &TForm1::Stylet1Click, &TForm1::Fleche_Click,
                                       &TForm1::Rectangle1Click};
    for (auto tool : tools) {
        (form1.get()->*tool)();
        Drag({5, 5}, {{20, 20}, {40, 30}});
        Drag({5, 5}, {{20, 20}}, Qt::RightButton);
        EXPECT_TRUE(form1->picture().empty());
        EXPECT_EQ(form1->history().count(), 0);
        EXPECT_FALSE(form1->document().editPending());
        EXPECT_FALSE(state().AutoPopup);
        // The flags are read after the release as well as after the moves, so this shows that no
        // gesture is left open, not that none was ever begun.
        EXPECT_FALSE(state().StrokeActive || state().ArrowDragging || state().RectDragging);
    }
}
