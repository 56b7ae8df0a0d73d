// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"

#include "app/EkranixApplication.h"
#include "app/DevicePixels.h"
#include "app/ImageView.h"
#include "app/StatusBar.h"
#include "app/WindowFitting.h"
#include "core/app/WorkingDir.h"
#include "core/Bmp.h"
#include "platform/qt/WindowSystem.h"
#include "annotate/AnnotationController.h"
#include "annotate/TForm4.h"
#include "capture/CaptureController.h"
#include "capture/TForm3.h"
#include "resize/TForm2.h"
#include "settings/TForm5.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ekx {

namespace {

struct ToolbarButton {
    int left;
    const char* name;
    const char* icon;
    const char* tooltip;
    void (TForm1::*handler)();
};

const ToolbarButton kToolbar[] = {
    {3, "Capture_bureau", "capture_bureau", "Capturer le bureau", &TForm1::Capture_bureauClick},
    {45, "Capture_fenetre", "capture_fenetre", "Capturer une fenêtre active", &TForm1::Capture_fenetreClick},
    {87, "Capture_selection", "capture_selection", "Capturer une zone à la souris", &TForm1::Capture_selectionClick},
    {129, "Insere_curseur", "insere_curseur", "Insérer le curseur", &TForm1::Insere_curseurClick},
    {171, "copy_clipboard", "copy_clipboard", "Coller la capture dans le presse papier", &TForm1::copy_clipboardClick},
    {213, "appli_extern", "appli_extern", "Ouvrir la capture avec une application externe", &TForm1::appli_externClick},
    {255, "mail", "mail", "Envoyer la capture par email", &TForm1::mailClick},
    {297, "reload_", "reload", "Réinitialiser la capture", &TForm1::reload_Click},
    {339, "fenetre_reglages", "fenetre_reglages", "Réglages", &TForm1::fenetre_reglagesClick},
    {381, "save_", "save", "Enregistrer la capture", &TForm1::save_Click},
};

// Keyboard shortcuts of the toolbar, beside Tab and Space. Ctrl+S, Ctrl+E,
// Ctrl+F, Ctrl+T, Ctrl+Z, Ctrl+Shift+Z and Ctrl+R belong to the tool menu, so
// saving (a dialog that asks for a name) takes the usual "save as" keys.
// GNOME, Xfce and openbox keep Print and its variants for their own tools,
// so each capture comes first with a Ctrl key no desktop grabs (the first
// key is the one screen readers are told); Print stays where it gets through.
struct ToolbarKeys {
    const char* name;
    QList<QKeySequence> keys;
    bool fromMenu = false; // the tool menu's own shortcut: only named here
};

const ToolbarKeys kToolbarKeys[] = {
    {"Capture_bureau", {QKeySequence(Qt::CTRL | Qt::Key_N), QKeySequence(Qt::Key_Print)}},
    {"Capture_fenetre", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), QKeySequence(Qt::ALT | Qt::Key_Print)}},
    {"Capture_selection", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), QKeySequence(Qt::SHIFT | Qt::Key_Print)}},
    {"Insere_curseur", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)}},
    {"copy_clipboard", {QKeySequence(Qt::CTRL | Qt::Key_C)}},
    {"appli_extern", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}},
    {"mail", {QKeySequence(Qt::CTRL | Qt::Key_M)}},
    {"reload_", {QKeySequence(Qt::Key_F5)}},
    {"fenetre_reglages", {QKeySequence(Qt::CTRL | Qt::Key_R)}, true},
    {"save_", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}},
};

// Enter and Return press a focused toolbar button, as Space does.
class KeyToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            click();
            return;
        }
        QToolButton::keyPressEvent(e);
    }
};

// The texts the settings window writes into panels 0 to 2, at the widths
// they show at (panel 0 is 78 wide until the resize box is clicked, then
// 100), with resize widths of the usual sizes.
const std::pair<int, const char*> kStatusTexts[] = {
    {78, "Largeur =400 px"}, {100, " Largeur =1920 px"}, {128, "Capture la même zone"}, {55, "Enr/Auto"}};

} // namespace

TForm1::TForm1(Services services, QWidget* parent) : QWidget(parent), services_(services)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("-=[Ekranix 2 Beta 55]=-"));
    QIcon icon;
    for (int size : {32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/ekranix_%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setAttribute(Qt::WA_AlwaysShowToolTips, true);
    setMinimumSize(kMinClientWidth, kMinClientHeight);
    resize(kClientWidth, kClientHeight);

    BuildToolbar();

    scrollBox_ = new QScrollArea(this);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox1"));
    scrollBox_->setWidgetResizable(false);
    scrollBox_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    scrollBox_->setLineWidth(2);
    scrollBox_->setBackgroundRole(QPalette::Dark);
    {
        QPalette pal = scrollBox_->palette();
        pal.setColor(QPalette::Dark, QColor(200, 200, 200)); // the scroll bar grey
        scrollBox_->setPalette(pal);
    }
    image_ = new ImageView(document_.picture(), nullptr);
    scrollBox_->setWidget(image_);
    connect(&document_, &Document::changed, this, &TForm1::FollowPicture);
    scrollBox_->setGeometry(3, 45, 421, 316);

    panelTempo_ = new QFrame(this);
    panelTempo_->setObjectName(QStringLiteral("Panel_tempo"));
    // Wider than the design's 41: the desktop's spin buttons take more room.
    panelTempo_->setGeometry(129, 41, 45, 41);
    panelTempo_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panelTempo_->setLineWidth(2);
    panelTempo_->setToolTip(QStringLiteral("Délai  avant capture"));
    panelTempo_->setAutoFillBackground(true);
    tempo_ = new SpinEdit(panelTempo_, 0, 20, 0);
    tempo_->setObjectName(QStringLiteral("tempo"));
    // Up and down buttons beside two digits of the window's 11-pixel font:
    // the panel's whole inner width, the design's 29 pixels being too narrow
    // for the desktop's buttons.
    tempo_->setGeometry(2, 10, 41, 22);
    QFont digits = tempo_->font();
    digits.setPixelSize(11);
    tempo_->setFont(digits);
    tempo_->SetMaxLength(2);
    tempo_->setToolTip(QStringLiteral("Temporisation en seconde"));
    connect(tempo_, &SpinEdit::Exit, this, [this] { Run([this] { tempoExit(); }); });
    panelTempo_->hide();

    statusBar_ = new StatusBar(4, this);

    capture_ = std::make_unique<CaptureController>(
        *this, CaptureHost{services_, statusBar_, [this] { return form5_; }});
    annotation_ = std::make_unique<AnnotationController>(
        AnnotationHost{document_, this, scrollBox_, image_, statusBar_,
                       [this](QPoint at) { popup_->popup(at); },
                       [this](const std::function<void()>& handler) { Run(handler); }, [this] { return form4_; },
                       [this] { return form5_ ? form5_->size_stylet->Value() : 3; },
                       [this] { return form5_ ? form5_->size_surligneur->Value() : 16; }},
        this);
    BuildMenu();         // src/annotate/ToolMenu.cpp
    annotation_->Wire(); // the picture's gestures, the text label and Escape

    saveDialog_.defaultExt = "jpg";
    saveDialog_.title = "Enregistrer la capture d'écran";
    saveDialog_.overwritePrompt = true;

    FormCreate();
    LayoutScrollBox();
}

TForm1::~TForm1()
{
    // Destroying the children moves the focus out of the delay field, whose
    // handler must not run on a half-destroyed window.
    tempo_->disconnect(this);
    FormDestroy();
}

void TForm1::setForms(TForm2* f2, TForm3* f3, TForm4* f4, TForm5* f5)
{
    form2_ = f2;
    form3_ = f3;
    form4_ = f4;
    form5_ = f5;
}

void TForm1::BuildToolbar()
{
    QToolButton* previous = nullptr;
    for (const ToolbarButton& b : kToolbar) {
        auto* button = new KeyToolButton(this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setGeometry(b.left, 0, 42, 42);
        button->setAutoRaise(true);
        // The 64-pixel rendering serves every scale above 100 %, reduced
        // where needed (150 %), never a 32-pixel image enlarged.
        QIcon icon;
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(QLatin1String(b.icon)), QSize(32, 32));
        icon.addFile(QStringLiteral(":/icons/%1@2x.png").arg(QLatin1String(b.icon)), QSize(64, 64));
        button->setIcon(icon);
        button->setIconSize(QSize(32, 32));
        button->setToolTip(QString::fromUtf8(b.tooltip));
        // Icons only: screen readers announce the tooltip.
        button->setAccessibleName(button->toolTip());
        // Reached with Tab, in their order on the bar; a click leaves the
        // focus where it was.
        button->setFocusPolicy(Qt::TabFocus);
        if (previous)
            setTabOrder(previous, button);
        previous = button;
        if (b.handler == &TForm1::Insere_curseurClick)
            button->setCheckable(true);
        const auto handler = b.handler;
        connect(button, &QToolButton::clicked, this, [this, handler] { Run([this, handler] { (this->*handler)(); }); });
    }
    for (const ToolbarKeys& k : kToolbarKeys) {
        QToolButton* button = Button(k.name);
        if (!button || k.keys.isEmpty())
            continue;
        button->setAccessibleDescription(QStringLiteral("Raccourci : ") + k.keys.front().toString(QKeySequence::NativeText));
        if (k.fromMenu)
            continue;
        auto* action = new QAction(button->toolTip(), this);
        action->setObjectName(QString::fromLatin1(k.name) + QStringLiteral("_key"));
        action->setShortcuts(k.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        // Through the button, so that the toggle moves with it.
        connect(action, &QAction::triggered, button, &QToolButton::click);
    }
}

QToolButton* TForm1::Button(const char* name) const
{
    return findChild<QToolButton*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

void TForm1::Run(const std::function<void()>& handler)
{
    // One command at a time: while work runs in the background, a shortcut
    // or a click that got through does nothing.
    if (busy_)
        return;
    RunCommand(services_.dialogs, handler);
}

void TForm1::FormCreate()
{
    setAttribute(Qt::WA_NoSystemBackground, false); // painting is double-buffered by Qt itself
    document_.clear();
    annotation_->Defaults();
    document_.startOver();
    lastResizeWidth_ = 0;
    statusBar_->setPanelWidth(0, 78);
    statusBar_->setPanelWidth(1, 128);
    statusBar_->setPanelWidth(2, 55);
    std::vector<std::pair<int, QString>> texts;
    for (const auto& [width, text] : kStatusTexts)
        texts.emplace_back(width, QString::fromUtf8(text));
    statusBar_->fitFont(texts);
}

void TForm1::FormClose()
{
    DeleteWorkingFiles();
}

void TForm1::FormDestroy()
{
    document_.clear();
}

void TForm1::closeEvent(QCloseEvent* e)
{
    // Closing the main window ends the program: the other windows go without
    // their close step (Qt would otherwise close each of them at the quit,
    // and a refused close of the settings would cancel the quit).
    ending_ = true;
    FormClose();
    e->accept();
    for (QWidget* w : {static_cast<QWidget*>(form2_), static_cast<QWidget*>(form3_), static_cast<QWidget*>(form4_),
                       static_cast<QWidget*>(form5_)})
        if (w)
            w->hide();
}

void TForm1::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!shownOnce_) {
        shownOnce_ = true;
        // Centred on the desktop the first time only.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            const QRect frame = frameGeometry();
            move(area.center() - QPoint(frame.width() / 2, frame.height() / 2) + (pos() - frame.topLeft()));
        }
    }
}

void TForm1::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    LayoutScrollBox();
}

void TForm1::LayoutScrollBox()
{
    if (!scrollBox_)
        return;
    // Never past the client area nor over the status bar, whatever size was
    // asked: a picture larger than the room left scrolls.
    const int statusTop = height() - statusBar_->height();
    const int right = std::min(width() - sbRight_, width()), bottom = std::min(height() - sbBottom_, statusTop);
    scrollBox_->setGeometry(sbLeft_, sbTop_, std::max(0, right - sbLeft_), std::max(0, bottom - sbTop_));
    statusBar_->setGeometry(0, statusTop, width(), statusBar_->height());
}

void TForm1::SetClientSize(int width, int height)
{
    resize(std::max(width, kMinClientWidth), std::max(height, kMinClientHeight));
    LayoutScrollBox();
}

bool TForm1::FitClientSize(int w, int h)
{
    const Rect area = LogicalRect(services_.screen.workArea());
    const QMargins m = FrameMargins();
    // A desktop that tells no work area bounds nothing.
    if (!area.isEmpty() && (w + m.left() + m.right() > area.width() || h + m.top() + m.bottom() > area.height())) {
        AnchorScrollBox();
        FillWorkArea();
        return false;
    }
    SetClientSize(w, h);
    return true;
}

void TForm1::SetScrollBoxBounds(int left, int top, int w, int h)
{
    // Anchors keep the distances the box has once placed.
    sbLeft_ = left;
    sbTop_ = top;
    sbRight_ = width() - left - w;
    sbBottom_ = height() - top - h;
    LayoutScrollBox();
}

void TForm1::AnchorScrollBox()
{
    scrollAutoSize_ = false;
    sbLeft_ = kScrollBoxLeft;
    sbTop_ = kScrollBoxTop;
    sbRight_ = kScrollBoxRight;
    sbBottom_ = kScrollBoxBottom;
    LayoutScrollBox();
}

void TForm1::SetScrollBoxAutoSize(bool on)
{
    scrollAutoSize_ = on;
    if (on) {
        const int frame = 2 * scrollBox_->frameWidth();
        SetScrollBoxBounds(sbLeft_, sbTop_, image_->width() + frame, image_->height() + frame);
    }
}

void TForm1::SetStayOnTop(bool on)
{
    stayOnTop_ = on;
    if (!testAttribute(Qt::WA_WState_Created)) {
        setWindowFlag(Qt::WindowStaysOnTopHint, on); // no native window to keep yet
        return;
    }
    // Where it can, the window manager is told directly: a change of Qt's
    // flag makes Qt destroy and recreate the native window at the next show,
    // leaving the settings window transient for a window that no longer exists.
    if (Windows().keepAbove(this, on))
        return;
    if (QWindow* w = windowHandle())
        w->setFlag(Qt::WindowStaysOnTopHint, on);
}

void TForm1::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    // Qt maps the window with the state of its flag, which stays "on top".
    if (visible && !stayOnTop_)
        Windows().keepAbove(this, false);
}

QSize TForm1::ShownSize(const Bitmap& picture) const
{
    const qreal ratio = devicePixelRatioF();
    return {LogicalCeil(picture.width(), ratio), LogicalCeil(picture.height(), ratio)};
}

Rect TForm1::LogicalRect(const Rect& device) const
{
    // Inside the device rectangle, so a fitted window never passes its edge.
    const qreal ratio = devicePixelRatioF();
    return {int(std::ceil(device.left / ratio - 1e-9)), int(std::ceil(device.top / ratio - 1e-9)),
            int(std::floor(device.right / ratio + 1e-9)), int(std::floor(device.bottom / ratio + 1e-9))};
}

QMargins TForm1::FrameMargins()
{
    if (const auto extents = Windows().frameExtents(this)) {
        // The window manager's frame is in device pixels.
        const qreal ratio = devicePixelRatioF();
        knownFrame_ = QMargins(LogicalCeil(extents->left(), ratio), LogicalCeil(extents->top(), ratio),
                               LogicalCeil(extents->right(), ratio), LogicalCeil(extents->bottom(), ratio));
    } else if (frameGeometry() != geometry()) {
        const QRect f = frameGeometry(), g = geometry();
        knownFrame_ = QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    }
    // Before anyone framed us, the frame of the design (8 × 27).
    return knownFrame_.value_or(QMargins(4, 23, 4, 4));
}

void TForm1::SetPicture(const Bitmap& bitmap)
{
    annotation_->NewPicture();
    document_.setPicture(bitmap);
}

void TForm1::OpenPicture(const Bitmap& bitmap)
{
    const QSize shown = ShownSize(bitmap);
    const int w = shown.width(), h = shown.height();
    const Rect area = LogicalRect(services_.screen.workArea());
    const QMargins m = FrameMargins();
    using namespace fitting;
    if (w + kMarginWidth + m.left() + m.right() > area.width()
        || h + kMarginHeight + m.top() + m.bottom() > area.height()) {
        AnchorScrollBox();
        FillWorkArea();
        SetPicture(bitmap);
    } else if (w >= kMinFittedWidth) {
        // As "Recharger" fits a picture: the box takes the picture's size.
        SetClientSize(w + kMarginWidth, h + kMarginHeight);
        SetPicture(bitmap);
        SetScrollBoxAutoSize(true);
        CenterMainWindow();
    } else {
        SetScrollBoxAutoSize(false);
        SetClientSize(kSmallWidth, kSmallHeight);
        SetScrollBoxBounds(kSmallBoxLeft, kSmallBoxTop, kSmallBoxWidth, kSmallBoxHeight);
        SetPicture(bitmap);
    }
    PushSnapshot();
    WriteBmpFile(bitmap, WorkingDir() + "ekranixo.bmp");
}

void TForm1::FollowPicture()
{
    image_->pictureChanged();
    if (scrollAutoSize_)
        SetScrollBoxAutoSize(true);
}

void TForm1::fenetre_reglagesClick()
{
    if (form5_) {
        // Brought forward with the keyboard, also when it is already open.
        form5_->show();
        form5_->raise();
        form5_->activateWindow();
    }
}

void TForm1::ReglagesClick()
{
    fenetre_reglagesClick();
}

// ---- The capture commands, handed to the capture controller. ----

void TForm1::Capture_bureauClick() { capture_->Desktop(); }
void TForm1::Capture_fenetreClick() { capture_->Window(); }
void TForm1::Capture_selectionClick() { capture_->Zone(); }
void TForm1::Insere_curseurClick() { capture_->PointerOption(); }
void TForm1::tempoExit() { capture_->DelayExit(); }
void TForm1::ZoneSelected(const Rect& zone) { capture_->ZoneSelected(zone); }
void TForm1::ZoneCancelled() { capture_->ZoneCancelled(); }
bool TForm1::InsertCursor() const { return capture_->InsertCursor(); }

void TForm1::CenterMainWindow()
{
    // On the primary screen where it lies.
    const Rect screen = LogicalRect(services_.screen.primaryScreenRect());
    const QMargins m = FrameMargins();
    const int outerW = width() + m.left() + m.right(), outerH = height() + m.top() + m.bottom();
    // Placed by its client area: Qt's idea of the frame lags behind the
    // window manager's after each show.
    MoveClientTo(screen.left + (screen.width() - outerW) / 2 + m.left(),
                 screen.top + (screen.height() - outerH) / 2 + m.top());
}

void TForm1::HideForGrab()
{
    hide();
    // Our window must be gone from the screen before anything is read.
    Windows().waitUntilHidden(this);
}

void TForm1::FillWorkArea()
{
    const Rect area = LogicalRect(services_.screen.workArea());
    const QMargins m = FrameMargins();
    MoveClientTo(area.left + m.left(), area.top + m.top());
    SetClientSize(area.width() - m.left() - m.right(), area.height() - m.top() - m.bottom());
}

void TForm1::SetOuterSize(int width, int height)
{
    const QMargins m = FrameMargins();
    SetClientSize(width - m.left() - m.right(), height - m.top() - m.bottom());
}

} // namespace ekx
