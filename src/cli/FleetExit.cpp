// SPDX-License-Identifier: GPL-3.0-or-later
#include "FleetExit.h"

#include "CtlContext.h"

namespace p7ctl {

int fleetExitOf(p7::FleetFailure failure)
{
    switch (failure) {
    case p7::FleetFailure::None: return ExitDone;
    case p7::FleetFailure::NotFound: return ExitNotFound;
    case p7::FleetFailure::Refused: return ExitUsage;
    case p7::FleetFailure::LoginRejected: return ExitLoginRejected;
    case p7::FleetFailure::NoAnswer: return ExitNoAnswer;
    case p7::FleetFailure::ModuleError:
    case p7::FleetFailure::Mismatch: return ExitModuleError;
    case p7::FleetFailure::LocalFailure: return ExitLocalFailure;
    case p7::FleetFailure::Cancelled: return ExitInterrupted;
    }
    return ExitModuleError;
}

}  // namespace p7ctl
