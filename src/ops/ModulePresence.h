// SPDX-License-Identifier: GPL-3.0-or-later
// Which modules found before no longer answer, which answer and were not found before. Below the
// window, so every front end compares the same way (a module's address not yet in effect is
// Module::pendingAddress).
#pragma once

#include "MacAddress.h"
#include "Module.h"

#include <vector>

namespace p7::ops {

struct PresenceChange {
    std::vector<MacAddress> missing;  // known, not found now: in the order known
    std::vector<MacAddress> fresh;    // found now, not known: in the order found, each once
};

PresenceChange comparePresence(const std::vector<MacAddress>& known, const std::vector<MacAddress>& found);

}  // namespace p7::ops
