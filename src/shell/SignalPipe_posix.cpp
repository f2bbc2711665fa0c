// SPDX-License-Identifier: GPL-3.0-or-later
// The self-pipe of the stop signals: sigaction, a non-blocking pipe and a notifier on its read
// end. Windows has no such signals: a Windows build needs SetConsoleCtrlHandler (Ctrl+C, a
// console closed) for p7ctl and p7sim, and WM_QUERYENDSESSION / QGuiApplication::commitDataRequest
// for the window; the handler runs on a thread of its own there, so it would post to the event
// loop (QMetaObject::invokeMethod, queued) instead of writing a pipe.
#include "SignalPipe.h"

#include "ShellLogging.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <vector>

namespace p7 {

namespace {

int pipeFds[2] = {-1, -1};

struct Handler {
    QPointer<QObject> owner;
    std::vector<int> numbers;
    std::function<void(StopSignal)> call;
};

std::vector<Handler>& handlers()
{
    static std::vector<Handler> all;
    return all;
}

int numberOf(StopSignal s)
{
    switch (s) {
    case StopSignal::Interrupt:
        return SIGINT;
    case StopSignal::Terminate:
        return SIGTERM;
    case StopSignal::HangUp:
        return SIGHUP;
    }
    return SIGTERM;
}

std::optional<StopSignal> stopSignalOf(int number)
{
    for (StopSignal s : {StopSignal::Interrupt, StopSignal::Terminate, StopSignal::HangUp})
        if (numberOf(s) == number)
            return s;
    return std::nullopt;
}

// Only what a signal handler may do: one byte into the pipe, errno left as it was.
void writeSignalByte(int number)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    (void)!::write(pipeFds[1], &byte, 1);
    errno = saved;
}

void forgetGoneOwners()
{
    auto& all = handlers();
    all.erase(std::remove_if(all.begin(), all.end(), [](const Handler& h) { return h.owner.isNull(); }),
              all.end());
}

// Nobody takes this signal any more: it does what it would have done without us.
void endAsWithoutHandler(int number)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
    ::raise(number);
}

void dispatch(int number)
{
    const std::optional<StopSignal> which = stopSignalOf(number);
    if (!which)
        return;
    forgetGoneOwners();
    // A copy: a handler may end owners, or set new handlers.
    const std::vector<Handler> now = handlers();
    bool taken = false;
    for (const Handler& h : now) {
        if (h.owner.isNull() || std::find(h.numbers.begin(), h.numbers.end(), number) == h.numbers.end())
            continue;
        taken = true;
        h.call(*which);
    }
    if (!taken)
        endAsWithoutHandler(number);
}

void readPipe()
{
    unsigned char bytes[16];
    ssize_t got;
    while ((got = ::read(pipeFds[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < got; ++i)
            dispatch(bytes[i]);
}

bool ensurePipe(QObject* owner)
{
    static QPointer<QSocketNotifier> notifier;
    if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcShell, "cannot create the signal pipe: %s", std::strerror(errno));
        return false;
    }
    if (!notifier) {
        // The application outlives every owner; without one, the first owner carries it.
        QObject* parent = QCoreApplication::instance() ? QCoreApplication::instance() : owner;
        notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, parent);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { readPipe(); });
    }
    return true;
}

}  // namespace

bool CatchStopSignals(QObject* owner, std::initializer_list<StopSignal> which,
                      std::function<void(StopSignal)> onSignal)
{
    if (!owner || !ensurePipe(owner))
        return false;
    forgetGoneOwners();
    Handler handler{owner, {}, std::move(onSignal)};
    for (StopSignal s : which) {
        const int number = numberOf(s);
        struct sigaction action {};
        action.sa_handler = writeSignalByte;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(number, &action, nullptr) != 0) {
            qCWarning(lcShell, "cannot catch signal %d: %s", number, std::strerror(errno));
            return false;
        }
        handler.numbers.push_back(number);
    }
    handlers().push_back(std::move(handler));
    return true;
}

}  // namespace p7
