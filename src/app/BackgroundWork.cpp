// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BackgroundWork.h"

#include "app/StatusBar.h"
#include "app/TForm1.h"
#include "resize/TForm2.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace ekx {

int BackgroundGraceMs = 100;

namespace {

// Swallows the user's input to one window: its picture, buttons, menus and
// shortcuts stay still while the work runs. Painting, timers and the close
// asked by the window manager go on.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(QWidget* window) : window_(window) {}

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
            break;
        default:
            return false;
        }
        const auto* widget = qobject_cast<QWidget*>(receiver);
        if (!widget || widget->window() != window_)
            return false;
        // An accepted override keeps the window's shortcuts from firing.
        event->accept();
        return true;
    }

private:
    QWidget* window_;
};

// A bar with its text over the status bar, following its size.
class BusyIndicator : public QFrame {
public:
    explicit BusyIndicator(StatusBar* bar) : QFrame(bar)
    {
        setObjectName(QStringLiteral("Progression"));
        setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 1, 4, 1);
        text_ = new QLabel(this);
        text_->setObjectName(QStringLiteral("ProgressionTexte"));
        text_->setFont(bar->font());
        progress_ = new QProgressBar(this);
        progress_->setObjectName(QStringLiteral("ProgressionBarre"));
        progress_->setRange(0, 0); // no known end: the bar moves while we wait
        progress_->setTextVisible(false);
        layout->addWidget(text_);
        layout->addWidget(progress_, 1);
        bar->installEventFilter(this);
        hide();
    }
    void start(const QString& text)
    {
        text_->setText(text);
        setGeometry(parentWidget()->rect());
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }

private:
    QLabel* text_;
    QProgressBar* progress_;
};

// Work still running when the process ends. Qt ends the program with
// exit() from inside its event loop when the display's connection breaks
// (the X server or the compositor gone); the worker would die with the
// process mid-file. A handler run by exit() waits for it instead, so a save
// that has started ends with its complete file. Kept without a static
// destructor: exit() may run while a worker still counts.
struct RunningWork {
    std::mutex mutex;
    std::condition_variable done;
    int count = 0;
};

RunningWork& Running()
{
    static auto* running = new RunningWork;
    return *running;
}

void WaitForRunningWork()
{
    RunningWork& running = Running();
    std::unique_lock lock(running.mutex);
    running.done.wait(lock, [&] { return running.count == 0; });
}

// Counts one piece of work from before its thread starts to after its end.
class RunningGuard {
public:
    RunningGuard()
    {
        // Registered after the application's objects, so it runs before
        // their destructors.
        static const bool registered = [] { return std::atexit(WaitForRunningWork) == 0; }();
        (void)registered;
        std::lock_guard lock(Running().mutex);
        ++Running().count;
    }
    ~RunningGuard()
    {
        std::lock_guard lock(Running().mutex);
        if (--Running().count == 0)
            Running().done.notify_all();
    }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;
};

} // namespace

void TForm1::RunInBackground(const QString& progress, const std::function<void()>& work, bool busyAtOnce)
{
    QEventLoop loop;
    auto task = std::async(std::launch::async, [&work, &loop, running = std::make_unique<RunningGuard>()]() mutable {
        // Counted until the work and its wake-up call are over.
        const std::unique_ptr<RunningGuard> counted = std::move(running);
        // Wakes the window's thread whichever way the work ends.
        struct Wake {
            QEventLoop& loop;
            ~Wake() { QMetaObject::invokeMethod(&loop, [l = &loop] { l->quit(); }, Qt::QueuedConnection); }
        } wake{loop};
        work();
    });
    if (busyAtOnce || task.wait_for(std::chrono::milliseconds(BackgroundGraceMs)) != std::future_status::ready) {
        // Restored on every way out, before a failure is told.
        struct BusyState {
            TForm1& form;
            bool& flag;
            QWidget* indicator;
            InputBlocker blocker{&form};
            std::vector<std::pair<QPointer<QToolButton>, bool>> buttons;
            BusyState(TForm1& f, bool& b, QWidget* i) : form(f), flag(b), indicator(i)
            {
                flag = true;
                for (QToolButton* button : form.findChildren<QToolButton*>()) {
                    buttons.emplace_back(button, button->isEnabled());
                    button->setEnabled(false);
                }
                qApp->installEventFilter(&blocker);
            }
            ~BusyState()
            {
                indicator->hide();
                qApp->removeEventFilter(&blocker);
                for (const auto& [button, enabled] : buttons)
                    if (button)
                        button->setEnabled(enabled);
                flag = false;
            }
        };
        if (!busyIndicator_)
            busyIndicator_ = new BusyIndicator(statusBar_);
        const BusyState busy(*this, busy_, busyIndicator_);
        static_cast<BusyIndicator*>(busyIndicator_)->start(progress);

        // Even when the work is already over: what it reported on its way
        // (the resampler's progress) comes in order before its wake-up call.
        loop.exec();
        // The end of the program stops every event loop, this one too: the
        // work still runs to its end here, so no file is left unwritten.
        task.wait();
    }
    task.get(); // the work's failure, if any, goes on from here
}

ProgressRelay::~ProgressRelay() = default;

void ProgressRelay::showProgress()
{
    shown_ = true;
    if (window_)
        QMetaObject::invokeMethod(&receiver_, [w = window_] { w->showProgress(); }, Qt::QueuedConnection);
}

void ProgressRelay::setRange(int minimum, int maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
    ranged_ = true;
    if (window_)
        QMetaObject::invokeMethod(&receiver_, [w = window_, minimum, maximum] { w->setRange(minimum, maximum); },
                                  Qt::QueuedConnection);
}

void ProgressRelay::setPosition(int position)
{
    // The resampler reports every pixel; the bar needs each new value once.
    if (position == lastPosted_)
        return;
    lastPosted_ = position;
    position_ = position;
    moved_ = true;
    if (!window_)
        return;
    QMetaObject::invokeMethod(&receiver_, [w = window_, position] { w->ProgressBar1()->setValue(position); },
                              Qt::QueuedConnection);
}

void ProgressRelay::hideProgress()
{
    shown_ = false;
    if (window_)
        QMetaObject::invokeMethod(&receiver_, [w = window_] { w->hideProgress(); }, Qt::QueuedConnection);
}

void ProgressRelay::settle()
{
    QCoreApplication::removePostedEvents(&receiver_);
    if (!window_)
        return;
    if (ranged_)
        window_->setRange(minimum_, maximum_);
    if (moved_)
        window_->ProgressBar1()->setValue(position_);
    if (shown_ != window_->isVisible()) {
        if (shown_)
            window_->showProgress();
        else
            window_->hideProgress();
    }
}

} // namespace ekx
