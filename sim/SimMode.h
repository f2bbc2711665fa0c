// SPDX-License-Identifier: GPL-3.0-or-later
// p7sim is one program with several modes (network modules, a serial module, a module in its
// boot loader). Each mode registers itself from its own file, so modes stay independent.
#pragma once

#include <QStringList>

namespace p7sim {

struct SimMode {
    const char* name;     // the first argument that selects the mode
    const char* summary;  // one line for "p7sim --help"
    // Runs the mode on the already created QCoreApplication; args start with the mode's name.
    int (*run)(const QStringList& args);
};

bool registerSimMode(const SimMode& mode);

}  // namespace p7sim
