// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Slow pixel work (encoding a file, resampling) runs on a worker thread
// while the main window keeps painting; its commands are disabled meanwhile.
#include "core/resize/U_Interpolation_BiLineaire.h"

#include <QObject>

#include <atomic>

namespace ekx {

class TForm2;

// How long a piece of work may run before the window shows it is busy: a
// quick save finishes with no change on the screen. Tests set it to 0.
extern int BackgroundGraceMs;

// The resampler's progress, reported from the worker thread, shown by the
// progress window on the window's thread in the order it was reported.
class ProgressRelay : public ResizeProgress {
public:
    explicit ProgressRelay(TForm2* window) : window_(window) {}
    ~ProgressRelay() override;
    // Called on the window's thread once the work is over: drops what is
    // still on its way and leaves the window as the work last left it.
    void settle();

    void showProgress() override;
    void setRange(int minimum, int maximum) override;
    void setPosition(int position) override;
    void hideProgress() override;

private:
    TForm2* window_;
    QObject receiver_; // lives on the window's thread; its pending calls go with it
    std::atomic<bool> shown_{false}, ranged_{false}, moved_{false};
    std::atomic<int> minimum_{0}, maximum_{0}, position_{0};
    int lastPosted_ = -1; // worker side only
};

} // namespace ekx
