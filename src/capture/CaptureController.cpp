// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/CaptureController.h"

#include "app/StatusBar.h"
#include "app/TForm1.h"
#include "app/WindowFitting.h"
#include "core/app/CaptureTurn.h"
#include "core/app/WorkingDir.h"
#include "capture/CaptureSupport.h"
#include "capture/GrabBuffer.h"
#include "capture/TForm3.h"
#include "core/capture/screen_grab.h"
#include "core/capture/ZoneCut.h"
#include "core/Bmp.h"
#include "core/MulDiv.h"
#include "platform/portal/PortalOffer.h"
#include "platform/qt/WindowSystem.h"
#include "resize/TForm2.h"
#include "core/resize/U_Interpolation_BiLineaire.h"
#include "settings/TForm5.h"

#include <QApplication>

#include <algorithm>
#include <exception>

namespace ekx {

std::unique_ptr<Bitmap> GrabBuffer;

namespace {

using Delay = CaptureRule::Delay;
using FitRule = CaptureRule::Fit;

// One row per command, in CaptureCommand's order.
constexpr CaptureRule kCaptureRules[] = {
    // Desktop: the window fills the work area.
    {.hidesDelayPanel = true, .delay = Delay::Always, .fit = FitRule::WorkArea, .showsBeforeTaking = true},
    // Window: fitted and centred, the small window also at exactly the fitted width.
    {.hidesDelayPanel = true,
     .centresBeforeGrab = true,
     .delay = Delay::Always,
     .fit = FitRule::Picture,
     .smallUpTo = fitting::kMinFittedWidth,
     .smallHeight = fitting::kSmallHeightShort,
     .centresFitted = true,
     .screenWide = true},
    // Memorised zone: the window keeps its size; the box fills it and scrolls.
    {.delay = Delay::WithPointerOnly, .fit = FitRule::KeepSize},
    // Zone chosen on the frozen screen: fitted where it is.
    {.hidesDelayPanel = true,
     .delay = Delay::Always,
     .fit = FitRule::Picture,
     .smallUpTo = fitting::kMinFittedWidth - 1,
     .smallHeight = fitting::kSmallHeight},
};

const CaptureRule& RuleOf(CaptureCommand command) { return kCaptureRules[static_cast<int>(command)]; }

} // namespace

void CaptureController::PointerOption()
{
    insertCursor_ = form_.Button("Insere_curseur")->isChecked();
    form_.Panel_tempo()->setVisible(insertCursor_);
    form_.tempo()->SetValue(insertCursor_ ? 3 : 0);
    // We cannot draw a pointer the source cannot show us: said once, rather
    // than an option that silently does nothing.
    if (insertCursor_ && !host_.services.screen.drawsPointer() && !pointerNoteShown_) {
        pointerNoteShown_ = true;
        host_.services.dialogs.message(kWaylandCursorMessage);
    }
}

void CaptureController::DelayExit()
{
    SpinEdit* tempo = form_.tempo();
    if (tempo->Text().trimmed().isEmpty())
        tempo->SetValue(0);
    else
        tempo->SetValue(std::clamp(tempo->Value(), 0, 20));
}

void CaptureController::CaptureDelay()
{
    SpinEdit* tempo = form_.tempo();
    const int seconds = tempo->Text().trimmed().isEmpty() ? 0 : std::clamp(tempo->Value(), 0, 20);
    host_.services.pause.pause(seconds * 1000 + 200);
}

bool CaptureController::OnTheFlyResize(Bitmap& bitmap)
{
    TForm5* settings = host_.settings();
    if (!settings || !settings->resize->Checked())
        return true;
    const std::int32_t width = settings->largeur_px->Value();
    if (width <= 0)
        return false;
    ResizeBilinear(bitmap, width, MulDiv(width, bitmap.height(), bitmap.width()), form_.Form2());
    host_.services.pause.pause(100);
    return true;
}

void CaptureController::Prepare(const CaptureRule& rule)
{
    form_.HideForGrab();
    form_.document().forgetResize();
    if (rule.centresBeforeGrab)
        form_.CenterMainWindow();
    if (rule.hidesDelayPanel)
        form_.Panel_tempo()->hide();
    if (rule.delay == Delay::Always) {
        CaptureDelay();
    } else {
        host_.services.pause.pause(50);
        if (form_.Button("Insere_curseur")->isChecked())
            CaptureDelay();
    }
}

void CaptureController::Capture(CaptureCommand command, const Grab& grab)
{
    const CaptureRule& rule = RuleOf(command);
    bool widthRefused = false;
    std::unique_ptr<Bitmap> grabbed;
    {
        const ShowAgain showAgain{&form_}; // also when the grab fails
        Prepare(rule);
        {
            const CaptureTurn turn;
            GrabBuffer = grab();
        }
        grabbed = std::move(GrabBuffer);
        if (!rule.showsBeforeTaking)
            widthRefused = !Take(rule, *grabbed);
    }
    if (rule.showsBeforeTaking)
        widthRefused = !Take(rule, *grabbed);
    if (widthRefused)
        host_.services.dialogs.message(kZeroWidthMessage);
}

bool CaptureController::Take(const CaptureRule& rule, Bitmap& grab)
{
    bool widthRefused = false;
    ThenAlways(
        [&] {
            WriteBmpFile(grab, WorkingDir() + "ekranixo.bmp");
            widthRefused = !OnTheFlyResize(grab);
        },
        [&](bool failed) {
            // A grab whose working file or resize failed still shows where
            // the rule shows it before taking it.
            if (failed && !rule.showsBeforeTaking)
                return;
            Fit(rule, grab);
            form_.SetPicture(grab);
        });
    form_.PushSnapshot();
    return !widthRefused;
}

void CaptureController::Fit(const CaptureRule& rule, const Bitmap& grab)
{
    form_.AnchorScrollBox();
    if (rule.fit == FitRule::WorkArea)
        form_.FillWorkArea();
    if (rule.fit != FitRule::Picture)
        return;
    const QSize shown = form_.ShownSize(grab);
    const int w = shown.width(), h = shown.height();
    if (w >= fitting::kMinFittedWidth && form_.FitClientSize(w + fitting::kCaptureMarginWidth, h + fitting::kMarginHeight)
        && rule.centresFitted)
        form_.CenterMainWindow();
    if (w <= rule.smallUpTo)
        form_.SetClientSize(fitting::kSmallWidth, rule.smallHeight);
    if (rule.screenWide && grab.width() >= host_.services.screen.primaryScreenSize().x) {
        form_.SetStayOnTop(false);
        form_.SetScrollBoxAutoSize(false);
        form_.FillWorkArea();
        const QMargins frame = form_.FrameMargins();
        QScrollArea* box = form_.ScrollBox1();
        form_.SetScrollBoxBounds(box->x(), box->y(), form_.width() + frame.left() + frame.right(),
                                 form_.height() - fitting::kScreenWideBoxShorter);
        form_.SetClientSize(w + fitting::kMarginWidth, form_.height());
        form_.CenterMainWindow();
    }
}

void CaptureController::Desktop()
{
    if (form_.history().count() > 0)
        form_.ClearHistory();
    // A portal that refuses or does not answer offers the desktop's own
    // interactive capture instead of a dead end.
    Capture(CaptureCommand::Desktop, [this] {
        Services& services = host_.services;
        return GrabWithPortalOffer(
            services.screen, services.dialogs,
            [this](const std::string& text) { host_.status->setPanelText(1, QString::fromStdString(text)); },
            [this, &services] { return GrabDesktop(services.screen, insertCursor_); });
    });
}

void CaptureController::Window()
{
    if (form_.history().count() > 0)
        form_.ClearHistory();
    Capture(CaptureCommand::Window, [this] {
        ScreenSource& screen = host_.services.screen;
        // Where the desktop hides the windows from us, the user picks one in
        // its own picker where it has one; else the desktop is captured, and
        // the user is told why.
        std::unique_ptr<Bitmap> grab = screen.pickWindow();
        // KWin hands out the active window itself.
        if (!grab)
            grab = screen.activeWindowPicture(insertCursor_);
        const bool noActiveWindow = !grab && screen.hidesWindows() && !screen.foregroundWindowRect();
        if (!grab)
            grab = GrabForegroundWindow(screen, insertCursor_);
        if (noActiveWindow)
            host_.status->setPanelText(1, QString::fromUtf8("Pas de fenêtre active sous Wayland : bureau capturé"));
        return grab;
    });
}

void CaptureController::Zone()
{
    host_.status->setPanelText(3, QString());
    if (form_.history().count() > 0)
        form_.ClearHistory();
    TForm5* settings = host_.settings();
    if (settings && settings->memo_aera->Checked()) {
        MemorisedZone();
        return;
    }

    // Whatever fails before the overlay shows, the main window comes back.
    bool overlayShown = false;
    struct Restore {
        CaptureController* capture;
        bool& shown;
        ~Restore()
        {
            if (!shown) {
                GrabBuffer.reset();
                capture->ShowOthersAgain();
                capture->form_.show();
            }
        }
    } restore{this, overlayShown};
    ScreenSource& screen = host_.services.screen;
    Prepare(RuleOf(CaptureCommand::Zone));
    // Every screen, a zone may lie on any of them or across them; where
    // the frozen picture lies is kept for the cut.
    {
        const CaptureTurn turn;
        GrabBuffer = GrabAllScreens(screen, insertCursor_, &frozenAt_);
    }
    form_.Form3()->ShowFrozen(*GrabBuffer, frozenAt_, screen.desktopRect());
    HideOthersForOverlay(); // under the overlay already: nothing flickers
    overlayShown = true;
}

void CaptureController::MemorisedZone()
{
    TForm5* settings = host_.settings();
    if (settings->x1->Caption().isEmpty())
        return;
    Capture(CaptureCommand::MemorisedZone, [this, settings] {
        const Rect zone{settings->x1->Caption().toInt(), settings->y1->Caption().toInt(),
                        settings->x2->Caption().toInt(), settings->y2->Caption().toInt()};
        ScreenSource& screen = host_.services.screen;
        const bool pointer = form_.Button("Insere_curseur")->isChecked();
        if (Windows().placesWindows())
            return GrabRectWithCursor(screen, pointer, zone);
        // A picture of every output, as the overlay froze them: the zone cut
        // out of it the same way.
        Rect at;
        const std::unique_ptr<Bitmap> all = GrabAllScreens(screen, pointer, &at);
        std::vector<FrozenScreen> screens;
        for (const ScreenInPicture& s : ScreensInWholePicture({all->width(), all->height()}))
            screens.push_back({{s.rect.left + at.left, s.rect.top + at.top, s.rect.right + at.left,
                                s.rect.bottom + at.top},
                               s.enlargement});
        return std::make_unique<Bitmap>(CutZone(*all, at, zone, screens));
    });
}

void CaptureController::HideOthersForOverlay()
{
    // The overlay is override-redirect, above every managed window when it
    // maps; but a window manager may restack a window of ours later, and a
    // window that is not mapped can neither show nor take a click.
    hiddenForOverlay_.clear();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &form_ && !form_.Form3()->Owns(w) && w->isVisible() && !w->isMinimized()
            && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
            hiddenForOverlay_.emplace_back(w);
    for (const QPointer<QWidget>& w : hiddenForOverlay_)
        w->hide();
}

void CaptureController::ShowOthersAgain()
{
    // Before the main window, which then maps as they want it (not on top
    // while the settings are open).
    for (const QPointer<QWidget>& w : hiddenForOverlay_)
        if (w && w->isHidden())
            w->show();
    hiddenForOverlay_.clear();
}

void CaptureController::ZoneCancelled()
{
    ShowOthersAgain();
    GrabBuffer.reset();
    form_.picture() = Bitmap();
    form_.AnchorScrollBox();
    form_.PictureChanged();
    form_.SetOuterSize(fitting::kZoneCancelledWidth, fitting::kZoneCancelledHeight);
    form_.show();
}

void CaptureController::ZoneSelected(const Rect& zone)
{
    ShowOthersAgain();
    bool widthRefused = false;
    {
        const ShowAgain showAgain{&form_};
        const std::unique_ptr<Bitmap> frozen = std::move(GrabBuffer);
        if (TForm5* settings = host_.settings()) {
            settings->x1->SetCaption(QString::number(zone.left));
            settings->x2->SetCaption(QString::number(zone.right));
            settings->y1->SetCaption(QString::number(zone.top));
            settings->y2->SetCaption(QString::number(zone.bottom));
            settings->memo_aera->setEnabled(true);
        }
        Bitmap crop = frozen ? CutZone(*frozen, frozenAt_, zone, form_.Form3()->FrozenScreens())
                             : Bitmap(zone.width(), zone.height());
        widthRefused = !Take(RuleOf(CaptureCommand::Zone), crop);
    }
    if (widthRefused)
        host_.services.dialogs.message(kZeroWidthMessage);
}

} // namespace ekx
