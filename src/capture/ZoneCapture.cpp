// SPDX-License-Identifier: GPL-3.0-or-later
// "Capturer une zone à la souris": a rectangle chosen on the frozen screen,
// or the memorised one grabbed again from the live screen.
#include "app/StatusBar.h"
#include "app/TForm1.h"
#include "app/WorkingDir.h"
#include "capture/CaptureSupport.h"
#include "capture/GrabBuffer.h"
#include "capture/TForm3.h"
#include "capture/screen_grab.h"
#include "core/Bmp.h"
#include "settings/TForm5.h"

#include <QApplication>

namespace ekx {

void TForm1::Capture_selectionClick()
{
    statusBar_->setPanelText(3, QString());
    if (history_.count() > 0)
        ClearHistory();

    if (form5_ && form5_->memo_aera->Checked()) {
        if (form5_->x1->Caption().isEmpty())
            return;
        bool widthRefused = false;
        {
            const ShowAgain showAgain{this};
            HideForGrab();
            ResizeApplied = false;
            services_.pause.pause(50);
            const bool withCursor = Button("Insere_curseur")->isChecked();
            if (withCursor)
                CaptureDelay();
            const Rect zone{form5_->x1->Caption().toInt(), form5_->y1->Caption().toInt(),
                            form5_->x2->Caption().toInt(), form5_->y2->Caption().toInt()};
            GrabBuffer = GrabRectWithCursor(services_.screen, withCursor, zone);
            const std::unique_ptr<Bitmap> grab = std::move(GrabBuffer);
            WriteBmpFile(*grab, WorkingDir() + "ekranixo.bmp");
            widthRefused = !OnTheFlyResize(*grab);
            // The window keeps its size; the box fills it and scrolls.
            AnchorScrollBox();
            SetPicture(*grab);
            PushSnapshot();
        }
        if (widthRefused)
            services_.dialogs.message(kZeroWidthMessage);
        return;
    }

    {
        // Whatever fails before the overlay shows, the main window comes back.
        bool overlayShown = false;
        struct Restore {
            TForm1* form;
            bool& shown;
            ~Restore()
            {
                if (!shown) {
                    GrabBuffer.reset();
                    form->ShowOthersAgain();
                    form->show();
                }
            }
        } restore{this, overlayShown};
        HideForGrab();
        ResizeApplied = false;
        panelTempo_->hide();
        CaptureDelay();
        // As GrabDesktop, keeping where the frozen screen lies for the crop.
        frozenAt_ = services_.screen.primaryScreenRect();
        GrabBuffer = GrabRectWithCursor(services_.screen, InsertCursor, frozenAt_);
        form3_->ShowFrozen(*GrabBuffer, frozenAt_, services_.screen.desktopRect());
        HideOthersForOverlay(); // under the overlay already: nothing flickers
        overlayShown = true;
    }
}

void TForm1::HideOthersForOverlay()
{
    // The overlay is override-redirect, above every managed window when it
    // maps; but a window manager may restack a window of ours later, and a
    // window that is not mapped can neither show nor take a click.
    hiddenForOverlay_.clear();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w != form3_ && w->isVisible() && !w->isMinimized() && w->windowType() != Qt::ToolTip &&
            w->windowType() != Qt::Popup)
            hiddenForOverlay_.emplace_back(w);
    for (const QPointer<QWidget>& w : hiddenForOverlay_)
        w->hide();
}

void TForm1::ShowOthersAgain()
{
    // Before the main window, which then maps as they want it (not on top
    // while the settings are open).
    for (const QPointer<QWidget>& w : hiddenForOverlay_)
        if (w && w->isHidden())
            w->show();
    hiddenForOverlay_.clear();
}

void TForm1::ZoneCancelled()
{
    ShowOthersAgain();
    GrabBuffer.reset();
    picture_ = Bitmap();
    AnchorScrollBox();
    PictureChanged();
    SetOuterSize(436, 408);
    show();
}

void TForm1::ZoneSelected(const Rect& zone)
{
    ShowOthersAgain();
    bool widthRefused = false;
    {
        const ShowAgain showAgain{this};
        const std::unique_ptr<Bitmap> frozen = std::move(GrabBuffer);
        if (form5_) {
            form5_->x1->SetCaption(QString::number(zone.left));
            form5_->x2->SetCaption(QString::number(zone.right));
            form5_->y1->SetCaption(QString::number(zone.top));
            form5_->y2->SetCaption(QString::number(zone.bottom));
            form5_->memo_aera->setEnabled(true);
        }
        Bitmap crop(zone.width(), zone.height());
        if (frozen)
            CopyRect(*frozen, crop, frozenAt_.left - zone.left, frozenAt_.top - zone.top);
        WriteBmpFile(crop, WorkingDir() + "ekranixo.bmp");
        widthRefused = !OnTheFlyResize(crop);
        const QSize shown = ShownSize(crop);
        AnchorScrollBox();
        if (shown.width() >= 418)
            FitClientSize(shown.width() + 10, shown.height() + 76);
        else
            SetClientSize(428, 382);
        SetPicture(crop);
        PushSnapshot();
    }
    if (widthRefused)
        services_.dialogs.message(kZeroWidthMessage);
}

} // namespace ekx
