// SPDX-License-Identifier: GPL-3.0-or-later
// The stop signals of a process (Ctrl+C, the session's SIGTERM and SIGHUP) as calls on the event
// loop. A signal handler may do next to nothing; it writes one byte into a pipe that the event
// loop watches, and the call happens there, where a window may close and files may be written.
// p7config, p7ctl and p7sim share this one copy.
#pragma once

#include <functional>
#include <initializer_list>

class QObject;

namespace p7 {

enum class StopSignal {
    Interrupt,  // Ctrl+C in a terminal
    Terminate,  // the session or a service manager ends the program
    HangUp,     // the terminal or the session went away
};

// From now on each signal in which calls onSignal on the event loop instead of ending the program,
// for as long as owner lives; handlers of several owners are called in the order they were set.
// A signal that comes when no owner is left ends the program as it would have without this.
// False when the signals could not be taken over (they keep ending the program).
bool CatchStopSignals(QObject* owner, std::initializer_list<StopSignal> which,
                      std::function<void(StopSignal)> onSignal);

}  // namespace p7
