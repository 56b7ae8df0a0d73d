// SPDX-License-Identifier: GPL-3.0-or-later
// "Capturer le bureau" and "Capturer une fenêtre active", with the capture
// delay and the on-the-fly resize they share with the zone command.
#include "app/ImageView.h"
#include "app/TForm1.h"
#include "app/WorkingDir.h"
#include "capture/CaptureSupport.h"
#include "capture/GrabBuffer.h"
#include "capture/screen_grab.h"
#include "app/StatusBar.h"
#include "core/Bmp.h"
#include "core/MulDiv.h"
#include "platform/qt/WindowSystem.h"
#include "resize/TForm2.h"
#include "resize/U_Interpolation_BiLineaire.h"
#include "settings/TForm5.h"

#include <QScrollArea>

#include <algorithm>
#include <exception>

namespace ekx {

std::unique_ptr<Bitmap> GrabBuffer;

void TForm1::Insere_curseurClick()
{
    InsertCursor = Button("Insere_curseur")->isChecked();
    panelTempo_->setVisible(InsertCursor);
    tempo_->SetValue(InsertCursor ? 3 : 0);
    // We cannot draw a pointer Wayland does not show us: said once, rather
    // than an option that silently does nothing.
    if (InsertCursor && !services_.screen.drawsPointer() && !cursorNoteShown_) {
        cursorNoteShown_ = true;
        services_.dialogs.message(kWaylandCursorMessage);
    }
}

void TForm1::tempoExit()
{
    if (tempo_->Text().trimmed().isEmpty())
        tempo_->SetValue(0);
    else
        tempo_->SetValue(std::clamp(tempo_->Value(), 0, 20));
}

void TForm1::CaptureDelay()
{
    const int seconds = tempo_->Text().trimmed().isEmpty() ? 0 : std::clamp(tempo_->Value(), 0, 20);
    services_.pause.pause(seconds * 1000 + 200);
}

bool TForm1::OnTheFlyResize(Bitmap& bitmap)
{
    if (!form5_ || !form5_->resize->Checked())
        return true;
    const std::int32_t width = form5_->largeur_px->Value();
    if (width <= 0)
        return false;
    ResizeBilinear(bitmap, width, MulDiv(width, bitmap.height(), bitmap.width()), form2_);
    services_.pause.pause(100);
    return true;
}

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

void TForm1::Capture_bureauClick()
{
    if (history_.count() > 0)
        ClearHistory();
    {
        const ShowAgain showAgain{this}; // also when the grab fails
        HideForGrab();
        ResizeApplied = false;
        panelTempo_->hide();
        CaptureDelay();
        GrabBuffer = GrabDesktop(services_.screen, InsertCursor);
    }

    bool widthRefused = false;
    std::exception_ptr failure;
    try {
        WriteBmpFile(*GrabBuffer, WorkingDir() + "ekranixo.bmp");
        widthRefused = !OnTheFlyResize(*GrabBuffer);
    } catch (...) {
        failure = std::current_exception();
    }
    // The grab shows whatever happened to its file or its resize.
    AnchorScrollBox();
    FillWorkArea();
    SetPicture(*GrabBuffer);
    const std::unique_ptr<Bitmap> release = std::move(GrabBuffer);
    if (failure)
        std::rethrow_exception(failure);
    PushSnapshot();
    if (widthRefused)
        services_.dialogs.message(kZeroWidthMessage);
}

void TForm1::Capture_fenetreClick()
{
    if (history_.count() > 0)
        ClearHistory();
    bool widthRefused = false;
    {
        const ShowAgain showAgain{this};
        HideForGrab();
        ResizeApplied = false;
        CenterMainWindow();
        panelTempo_->hide();
        CaptureDelay();
        // Wayland tells no program which window is active: the user picks
        // it in the compositor's own picker where the portal has one, else
        // the desktop is captured, and the user is told why.
        GrabBuffer = services_.screen.pickWindow();
        const bool noActiveWindow =
            !GrabBuffer && services_.screen.hidesWindows() && !services_.screen.foregroundWindowRect();
        if (!GrabBuffer)
            GrabBuffer = GrabForegroundWindow(services_.screen, InsertCursor);
        const std::unique_ptr<Bitmap> grab = std::move(GrabBuffer);
        if (noActiveWindow)
            statusBar_->setPanelText(1, QString::fromUtf8("Pas de fenêtre active sous Wayland : bureau capturé"));
        WriteBmpFile(*grab, WorkingDir() + "ekranixo.bmp");
        widthRefused = !OnTheFlyResize(*grab);

        const QSize shown = ShownSize(*grab);
        const int w = shown.width(), h = shown.height();
        AnchorScrollBox();
        if (w >= 418 && FitClientSize(w + 10, h + 76))
            CenterMainWindow();
        if (w <= 418)
            SetClientSize(428, 380);
        if (grab->width() >= services_.screen.primaryScreenSize().x) {
            SetStayOnTop(false);
            SetScrollBoxAutoSize(false);
            FillWorkArea();
            const QMargins frame = FrameMargins();
            SetScrollBoxBounds(scrollBox_->x(), scrollBox_->y(), width() + frame.left() + frame.right(), height() - 150);
            SetClientSize(w + 9, height());
            CenterMainWindow();
        }
        SetPicture(*grab);
        PushSnapshot();
    }
    if (widthRefused)
        services_.dialogs.message(kZeroWidthMessage);
}

} // namespace ekx
