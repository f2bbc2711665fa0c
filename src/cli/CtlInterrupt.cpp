// SPDX-License-Identifier: GPL-3.0-or-later
#include "CtlInterrupt.h"

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace p7ctl {

namespace {

int interruptPipe[2] = {-1, -1};

// Only what a signal handler may do: one byte into the pipe the event loop watches.
void onSigint(int)
{
    const char byte = 1;
    (void)!::write(interruptPipe[1], &byte, 1);
}

}  // namespace

bool catchInterrupts(QObject* owner, std::function<void()> onInterrupt)
{
    if (interruptPipe[0] < 0 && ::pipe2(interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto* notifier = new QSocketNotifier(interruptPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [handler = std::move(onInterrupt)] {
        char bytes[16];
        while (::read(interruptPipe[0], bytes, sizeof bytes) > 0) {
        }
        handler();
    });
    struct sigaction action {};
    action.sa_handler = onSigint;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0;
}

}  // namespace p7ctl
