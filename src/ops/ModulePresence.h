// SPDX-License-Identifier: GPL-3.0-or-later
// Which modules found before no longer answer, which answer and were not found before; and
// whether a module answers from another address than the one it holds (a written address that
// takes effect with its restart). Below the window, so any front end compares the same way.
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

// The address its reply names is not the one it answers from: written, not yet in effect.
bool addressNotInEffect(const Module& module);

}  // namespace p7::ops
