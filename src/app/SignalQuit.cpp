// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SignalQuit.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace ekx {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
// Global because a signal handler receives no object; -1 means that no SignalQuit holds the pipe.
int pipeFds[2] = {-1, -1};

// Only what is safe in a signal handler: one write to the pipe.
void OnSignal(int signal)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

} // namespace

SignalQuit::SignalQuit(std::function<void()> onSignal) : onSignal_(std::move(onSignal))
{
    // A second instance, or a failed pipe, leaves notifier_ null, and the destructor then touches
    // nothing.
    if (pipeFds[0] >= 0 || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Ends when the empty pipe makes read fail, which needs O_NONBLOCK; signals that piled up
        // give one call.
        while (::read(pipeFds[0], bytes, sizeof bytes) > 0) {
        }
        if (onSignal_)
            onSignal_();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals)
        sigaction(s, &action, nullptr);
}

SignalQuit::~SignalQuit()
{
    if (!notifier_)
        return;
    // The handlers go first, so that no signal writes to a closed descriptor.
    for (int s : kSignals)
        ::signal(s, SIG_DFL);
    delete notifier_;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

} // namespace ekx
