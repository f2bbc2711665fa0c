// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiTestSupport.h"

#include "EventLoopWait.h"

namespace uitest {

bool waitFor(const std::function<bool()>& cond, int timeoutMs)
{
    return p7test::runUntil(cond, timeoutMs);
}

void settle(int ms)
{
    p7test::runFor(ms);
}

}  // namespace uitest
