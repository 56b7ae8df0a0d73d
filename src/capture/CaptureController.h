// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The capture commands of the main window: "Capturer le bureau",
// "Capturer une fenêtre active", "Capturer une zone à la souris" (chosen on
// the frozen screen, or the memorised zone grabbed again), with the delay,
// the pointer option and the on-the-fly resize they share. Every capture
// runs through one frame (hide, delay, grab, working file, resize, fitting,
// show, snapshot, messages); what differs is its row of kCaptureRules.
#include "core/Bitmap.h"
#include "core/Geometry.h"
#include "core/platform/Services.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace ekx {

class StatusBar;
class TForm1;
class TForm5;

// What the capture commands use beside the main window's own steps.
struct CaptureHost {
    Services services;
    StatusBar* status;
    std::function<TForm5*()> settings; // "Configuration", once it exists
};

// How one capture command runs in the frame and fits the window to its picture.
struct CaptureRule {
    enum class Delay { Always, WithPointerOnly }; // the memorised zone waits only for the pointer
    enum class Fit { WorkArea, KeepSize, Picture };
    bool hidesDelayPanel = false;
    bool centresBeforeGrab = false;
    Delay delay = Delay::Always;
    Fit fit = Fit::KeepSize;
    // Fit::Picture: a picture at most this wide takes the small window (the
    // window capture also at exactly the fitted width, as it always did),
    // smallHeight high; a fitted window is centred when centresFitted.
    int smallUpTo = 0;
    int smallHeight = 0;
    bool centresFitted = false;
    // A picture as wide as the screen fills the work area, the box shorter.
    bool screenWide = false;
    // The window comes back before it takes the picture, which it then
    // shows whatever happened to its working file.
    bool showsBeforeTaking = false;
};

enum class CaptureCommand { Desktop, Window, MemorisedZone, Zone };

class CaptureController {
public:
    CaptureController(TForm1& form, CaptureHost host) : form_(form), host_(std::move(host)) {}

    void Desktop();
    void Window();
    // The zone: the overlay over the frozen screen, or the memorised zone.
    void Zone();
    void ZoneSelected(const Rect& zone);
    void ZoneCancelled();
    // The pointer option, and the delay field it shows.
    void PointerOption();
    void DelayExit();
    // The pointer option as the last click left it.
    bool InsertCursor() const { return insertCursor_; }

    // The capture delay of the delay field.
    void CaptureDelay();
    // Resamples a new capture to the width of the settings when asked; false
    // when the width is 0 or less (the capture keeps its size).
    bool OnTheFlyResize(Bitmap& bitmap);

private:
    using Grab = std::function<std::unique_ptr<Bitmap>()>;
    // The frame's first half, before the grab: the window hidden, the delay.
    void Prepare(const CaptureRule& rule);
    // Hides the window, waits, grabs, then takes the picture.
    void Capture(CaptureCommand command, const Grab& grab);
    // Working file, resize, fitting, picture, snapshot; false when the
    // resize width was refused.
    bool Take(const CaptureRule& rule, Bitmap& grab);
    void Fit(const CaptureRule& rule, const Bitmap& grab);
    void MemorisedZone();
    void HideOthersForOverlay();
    void ShowOthersAgain();

    TForm1& form_;
    CaptureHost host_;
    bool insertCursor_ = false;
    Rect frozenAt_; // where the overlay's frozen screen was read
    std::vector<QPointer<QWidget>> hiddenForOverlay_;
    bool pointerNoteShown_ = false; // said once per window
};

} // namespace ekx
