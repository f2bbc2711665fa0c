// SPDX-License-Identifier: GPL-3.0-or-later
// How an ended request fails a module of a fleet run, shared by the run's parts.
#pragma once

#include "FleetRun.h"

namespace p7::fleetrun {

FleetFailure failureOf(RequestOutcome outcome, bool cancelled);
// Why a request failed: its outcome in words, and what its result says beyond that.
QString failureText(FleetFailure failure, const RequestResult& result);

}  // namespace p7::fleetrun
