// SPDX-License-Identifier: GPL-3.0-or-later
// The exit status of a module a fleet run failed, the same for plan, apply and replace.
#pragma once

#include "FleetRun.h"

namespace p7ctl {

int fleetExitOf(p7::FleetFailure failure);

}  // namespace p7ctl
