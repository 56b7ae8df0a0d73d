// SPDX-License-Identifier: GPL-3.0-or-later
// The tool menu PopupMenu1: tools, their colours, the picture commands and
// their shortcuts; the annotation handlers, handed on to the controller.
#include "annotate/AnnotationController.h"
#include "core/HideZone.h"
#include "app/TForm1.h"

#include <QActionGroup>

namespace ekx {

namespace {

using Handler = void (TForm1::*)();

// One row of a tool's submenu. A null name marks an unused slot, which BuildMenu skips, so a tool
// with fewer than four choices pads its list with an empty item.
struct ColourItem {
    const char* name;
    const char* caption;
    // The masking entries store a HideKind value here instead of a colour, so what the number
    // means depends on the tool that owns the row.
    std::uint32_t colour; // 0x00BBGGRR
    QKeyCombination key;
    Handler handler;
    const char* pointer; // highlighter colours only
};

// One tool with its submenu. The order of the colours matters: the first named one is checked when
// the menu is built. The group is a pointer to member, so these tables can exist before any
// AnnotationState does.
struct ToolEntry {
    const char* name;
    const char* caption;
    Handler handler;
    ColourItem colours[4];
    QActionGroup* AnnotationState::*group;
};

// Red sits in the low byte: yellow, RGB(255, 255, 0), is 0x0000FFFF, while aqua, RGB(0, 255, 255),
// is 0x00FFFF00.
constexpr std::uint32_t clYellow = RGB(255, 255, 0), clLime = RGB(0, 255, 0), clAqua = RGB(0, 255, 255),
                        clFuchsia = RGB(255, 0, 255), clRed = RGB(255, 0, 0), clBlue = RGB(0, 0, 255),
                        clBlack = RGB(0, 0, 0);
// Stands for "no shortcut": item() compares against it and then neither sets a key nor adds the
// action to the window.
constexpr QKeyCombination kNoKey{};

// The only tool whose rows name a pointer. Its first row, yellow, is the colour checked at the
// start.
const ToolEntry kHighlighter{"Surligneur1", "Surligneur", &TForm1::Surligneur1Click,
    {{"Jaune_m", "Jaune", clYellow, Qt::CTRL | Qt::Key_S, &TForm1::Jaune_mClick, "feutre_jaune"},
     {"Vert1", "Vert", clLime, kNoKey, &TForm1::Vert1Click, "feutre_vert"},
     {"Bleu_m", "Bleu", clAqua, kNoKey, &TForm1::Bleu_mClick, "feutre_bleu"},
     {"Rouge_m", "Fuchsia", clFuchsia, kNoKey, &TForm1::Rouge_mClick, "feutre_rouge"}},
    &AnnotationState::HighlighterColors};
const ToolEntry kArrow{"Fleche_", "Fléche", &TForm1::Fleche_Click,
    {{"Rouge2", "Rouge", clRed, Qt::CTRL | Qt::Key_F, &TForm1::Rouge2Click, nullptr},
     {"Bleu2", "Bleu", clBlue, kNoKey, &TForm1::Bleu2Click, nullptr},
     {"Jaune2", "Jaune", clYellow, kNoKey, &TForm1::Jaune2Click, nullptr},
     {"Noir2", "Noir", clBlack, kNoKey, &TForm1::Noir2Click, nullptr}},
    &AnnotationState::ArrowColors};
const ToolEntry kPen{"Stylet1", "Stylet", &TForm1::Stylet1Click,
    {{"Rouge1", "Rouge", clRed, Qt::CTRL | Qt::Key_E, &TForm1::Rouge1Click, nullptr},
     {"Bleu1", "Bleu", clBlue, kNoKey, &TForm1::Bleu1Click, nullptr},
     {"Jaune1", "Jaune", clYellow, kNoKey, &TForm1::Jaune1Click, nullptr},
     {"Noir1", "Noir", clBlack, kNoKey, &TForm1::Noir1Click, nullptr}},
    &AnnotationState::PenColors};
const ToolEntry kRectangle{"Rectangle1", "Rectangle", &TForm1::Rectangle1Click,
    {{"Rouge3", "Rouge", clRed, kNoKey, &TForm1::Rouge3Click, nullptr},
     {"Vert2", "Vert", clLime, kNoKey, &TForm1::Vert2Click, nullptr},
     {"Jaune3", "Jaune", clYellow, kNoKey, &TForm1::Jaune3Click, nullptr},
     {"Noir3", "Noir", clBlack, kNoKey, &TForm1::Noir3Click, nullptr}},
    &AnnotationState::RectangleColors};
// Three choices and an empty fourth slot. The values are HideKind numbers passed through the
// colour field, and must not be read as 0x00BBGGRR.
const ToolEntry kHide{"Masquer1", "Masquer", &TForm1::Masquer1Click,
    {{"Noir4", "Noir", std::uint32_t(HideKind::Black), Qt::CTRL | Qt::Key_H, &TForm1::Noir4Click, nullptr},
     {"Blanc1", "Blanc", std::uint32_t(HideKind::White), kNoKey, &TForm1::Blanc1Click, nullptr},
     {"Pixeliser1", "Pixeliser", std::uint32_t(HideKind::Pixelate), kNoKey, &TForm1::Pixeliser1Click, nullptr},
     {}},
    &AnnotationState::HideKinds};

} // namespace

void AnnotationState::Defaults()
{
    // Every field from a fresh state, so that none added later is forgotten;
    // the widgets stay.
    AnnotationState fresh;
    // The groups are filled in once by BuildMenu, so they are carried over by pointer; the colours
    // checked in them therefore survive the reset. A widget or group pointer added to the state
    // later needs its own line here, or the assignment below replaces it with its default.
    fresh.HighlighterColors = HighlighterColors;
    fresh.ArrowColors = ArrowColors;
    fresh.PenColors = PenColors;
    fresh.RectangleColors = RectangleColors;
    fresh.HideKinds = HideKinds;
    fresh.Texte = Texte;
    fresh.Shape1 = Shape1;
    *this = fresh;
}

// Needs annotation_ to exist already, since each tool stores its action group in the controller's
// state. The order of the calls below is the order of the entries on screen.
void TForm1::BuildMenu()
{
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));

    // Items reached by a shortcut run their ancestors' handlers first, as
    // opening the menu and the submenu would have.
    auto item = [this](QMenu* menu, const char* name, const char* caption, QKeyCombination key, Handler ancestor,
                       Handler handler) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        if (key != kNoKey) {
            action->setShortcut(QKeySequence(key));
            action->setShortcutContext(Qt::WindowShortcut);
            addAction(action); // works whenever the main window has the focus
        }
        // Ancestor and handler are copied, as they are parameters that are gone once item()
        // returns. Both run inside one Run, so an exception from the ancestor keeps the handler
        // from running. Ctrl+F, for example, calls Fleche_Click and then Rouge2Click. A mouse
        // click takes the same path after the submenu has already selected the tool, so selecting
        // a tool twice in a row must stay harmless.
        connect(action, &QAction::triggered, this, [this, ancestor, handler] {
            Run([this, ancestor, handler] {
                // Entries placed directly in the popup have no tool to select first and pass null.
                if (ancestor)
                    (this->*ancestor)();
                if (handler)
                    (this->*handler)();
            });
        });
        return action;
    };
    auto tool = [this, item](const ToolEntry& t) {
        QMenu* sub = popup_->addMenu(QString::fromUtf8(t.caption));
        sub->setObjectName(QString::fromLatin1(t.name));
        sub->menuAction()->setObjectName(QString::fromLatin1(t.name));
        // Opening the submenu selects the tool, before any colour is picked.
        const Handler select = t.handler;
        // This comes after the popup's own aboutToShow: opening the menu selects the highlighter,
        // and moving on to "Stylet" then selects the pen.
        connect(sub, &QMenu::aboutToShow, this, [this, select] { Run([this, select] { (this->*select)(); }); });
        auto* group = new QActionGroup(sub);
        group->setExclusive(true);
        for (const ColourItem& c : t.colours) {
            if (!c.name)
                continue; // a shorter list
            QAction* a = item(sub, c.name, c.caption, c.key, t.handler, c.handler);
            a->setCheckable(true);
            // Stored as an unsigned int, so it has to be read back as one, whether it holds a
            // colour or a HideKind.
            a->setData(QVariant::fromValue<uint>(c.colour));
            if (c.pointer)
                a->setProperty("pointer", QString::fromLatin1(c.pointer));
            group->addAction(a);
        }
        // Needs at least one named row, as first() on an empty list is invalid. setChecked does
        // not emit triggered, so no handler runs while the menu is being built.
        group->actions().first()->setChecked(true);
        // Writes the group into the state field that the table entry points to, for instance
        // PenColors for kPen.
        annotation_->state().*t.group = group;
    };
    tool(kHighlighter);
    tool(kArrow);
    tool(kPen);
    // A tool without colours: a plain entry between the submenus, with no ancestor to run.
    item(popup_, "Texte1", "Texte", Qt::CTRL | Qt::Key_T, nullptr, &TForm1::Texte1Click);
    tool(kRectangle);
    tool(kHide);
    popup_->addSeparator()->setObjectName(QStringLiteral("N3"));
    item(popup_, "Redimen1", "Redimensionner", kNoKey, nullptr, &TForm1::Redimen1Click);
    item(popup_, "Effetngatif1", "Effet négatif photo", kNoKey, nullptr, &TForm1::Effetngatif1Click);
    item(popup_, "CopierTexte1", "Copier le texte", Qt::CTRL | Qt::SHIFT | Qt::Key_C, nullptr,
         &TForm1::CopierTexte1Click);
    popup_->addSeparator()->setObjectName(QStringLiteral("N1"));
    item(popup_, "Dfaire1", "Défaire", Qt::CTRL | Qt::Key_Z, nullptr, &TForm1::Dfaire1Click);
    item(popup_, "Rfaire1", "Réfaire", Qt::CTRL | Qt::SHIFT | Qt::Key_Z, nullptr, &TForm1::Rfaire1Click);
    popup_->addSeparator()->setObjectName(QStringLiteral("N2"));
    item(popup_, "Reglages", "Réglages", Qt::CTRL | Qt::Key_R, nullptr, &TForm1::ReglagesClick);

    // Every popup starts by selecting the highlighter.
    connect(popup_, &QMenu::aboutToShow, this, [this] { Run([this] { Surligneur1Click(); }); });

    // Right clicks elsewhere in the window pop the menu up once automatic
    // popup is on; the picture pops it itself at the release, after the
    // gesture is finished.
    setContextMenuPolicy(Qt::NoContextMenu);
    // Qt emits this signal only under Qt::CustomContextMenu, so the connection stays silent until
    // the policy changes. The position is relative to the window, while popup() expects screen
    // coordinates.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popup_->popup(mapToGlobal(pos)); });
}

// ---- The annotation handlers, handed to the annotation controller. ----

void TForm1::Surligneur1Click() { annotation_->Highlighter(); }
void TForm1::Stylet1Click() { annotation_->Pen(); }
void TForm1::Fleche_Click() { annotation_->Arrow(); }
void TForm1::Rectangle1Click() { annotation_->Rectangle(); }
void TForm1::Texte1Click() { annotation_->Text(); }
void TForm1::Masquer1Click() { annotation_->Hide(); }
// The first argument is the item's object name from the tables above, so a rename must be made in
// both places. The second is the upper-case form of the row's pointer name.
void TForm1::Jaune_mClick() { annotation_->PickColour("Jaune_m", "FEUTRE_JAUNE"); }
void TForm1::Vert1Click() { annotation_->PickColour("Vert1", "FEUTRE_VERT"); }
void TForm1::Bleu_mClick() { annotation_->PickColour("Bleu_m", "FEUTRE_BLEU"); }
void TForm1::Rouge_mClick() { annotation_->PickColour("Rouge_m", "FEUTRE_ROUGE"); }
// The digit tells tools apart that share a colour: Rouge2 belongs to the arrow, Rouge1 to the pen
// and Rouge3 to the rectangle.
void TForm1::Rouge2Click() { annotation_->PickColour("Rouge2"); }
void TForm1::Bleu2Click() { annotation_->PickColour("Bleu2"); }
void TForm1::Jaune2Click() { annotation_->PickColour("Jaune2"); }
void TForm1::Noir2Click() { annotation_->PickColour("Noir2"); }
void TForm1::Rouge1Click() { annotation_->PickColour("Rouge1"); }
void TForm1::Bleu1Click() { annotation_->PickColour("Bleu1"); }
void TForm1::Jaune1Click() { annotation_->PickColour("Jaune1"); }
void TForm1::Noir1Click() { annotation_->PickColour("Noir1"); }
void TForm1::Rouge3Click() { annotation_->PickColour("Rouge3"); }
void TForm1::Vert2Click() { annotation_->PickColour("Vert2"); }
void TForm1::Jaune3Click() { annotation_->PickColour("Jaune3"); }
void TForm1::Noir3Click() { annotation_->PickColour("Noir3"); }
void TForm1::Noir4Click() { annotation_->PickColour("Noir4"); }
void TForm1::Blanc1Click() { annotation_->PickColour("Blanc1"); }
void TForm1::Pixeliser1Click() { annotation_->PickColour("Pixeliser1"); }
void TForm1::Effetngatif1Click() { annotation_->Negative(); }

void TForm1::Image1MouseDown(Qt::MouseButton Button, ShiftState Shift, int X, int Y)
{
    annotation_->MouseDown(Button, Shift, X, Y);
}

void TForm1::Image1MouseMove(ShiftState Shift, int X, int Y) { annotation_->MouseMove(Shift, X, Y); }

void TForm1::Image1MouseUp(Qt::MouseButton Button, ShiftState Shift, int X, int Y)
{
    annotation_->MouseUp(Button, Shift, X, Y);
}

// X and Y must be relative to the label: the press keeps them as the grab offset and each move
// adds the difference. Grabbed at X = 10 and reported at 14, the label shifts 4 pixels right,
// within its limits.
void TForm1::TexteMouseDown(Qt::MouseButton, ShiftState, int X, int Y) { annotation_->LabelMouseDown(X, Y); }
void TForm1::TexteMouseMove(ShiftState, int X, int Y) { annotation_->LabelMouseMove(X, Y); }
// The release position is not needed, as the last move has already placed the label.
void TForm1::TexteMouseUp(Qt::MouseButton, ShiftState, int, int) { annotation_->LabelMouseUp(); }
void TForm1::TexteDblClick() { annotation_->LabelDoubleClick(); }

} // namespace ekx
