// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGTERM, SIGHUP and SIGINT (logout, a closed terminal, Ctrl+C) end the
// window's program through its event loop, so that its close step runs and
// nothing is left behind, instead of killing it where it stands.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace ekx {

class SignalQuit : public QObject {
public:
    // onSignal runs in the event loop, once per signal received.
    explicit SignalQuit(std::function<void()> onSignal);
    ~SignalQuit() override; // the default handlers again

    SignalQuit(const SignalQuit&) = delete;
    SignalQuit& operator=(const SignalQuit&) = delete;

private:
    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace ekx
