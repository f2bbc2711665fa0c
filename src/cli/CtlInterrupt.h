// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+C as an event of the event loop, so that a command can decide what an interrupt means at
// the moment it comes (an upgrade gives up only while the module has received nothing).
#pragma once

#include <functional>

class QObject;

namespace p7ctl {

// From now on SIGINT calls onInterrupt on the event loop instead of ending the program. False
// when the signal could not be taken over (the default, ending the program, stays).
bool catchInterrupts(QObject* owner, std::function<void()> onInterrupt);

}  // namespace p7ctl
