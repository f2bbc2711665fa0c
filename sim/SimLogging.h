// SPDX-License-Identifier: GPL-3.0-or-later
// Diagnostics of the simulated modules: category "p7.sim". Warnings show by default, debug lines
// when asked for (QT_LOGGING_RULES="p7.sim.debug=true"). Defined once, in the library's own
// sources.
#pragma once

#include <QLoggingCategory>

namespace p7sim {

Q_DECLARE_LOGGING_CATEGORY(lcSim)

}  // namespace p7sim
