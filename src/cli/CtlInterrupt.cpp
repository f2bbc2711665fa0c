// SPDX-License-Identifier: GPL-3.0-or-later
#include "CtlInterrupt.h"

#include "SignalPipe.h"

namespace p7ctl {

// Listens for the interrupt signal alone, so the handler needs no argument to tell which signal
// came.
bool catchInterrupts(QObject* owner, std::function<void()> onInterrupt)
{
    return p7::CatchStopSignals(owner, {p7::StopSignal::Interrupt},
                                [handler = std::move(onInterrupt)](p7::StopSignal) { handler(); });
}

}  // namespace p7ctl
