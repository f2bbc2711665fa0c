// SPDX-License-Identifier: GPL-3.0-or-later
// Where the demo's upgrades run: its unprivileged ports and loopback scope, and its one boot
// loader, which plays every module's and takes one transfer at a time (real modules each have
// their own): waves there upgrade one module at a time whatever the parallelism asked.
#pragma once

#include "DemoFile.h"
#include "UpgradeEngine.h"

namespace p7 {

inline UpgradeNetwork DemoUpgradeNetwork(const DemoInfo& demo)
{
    return {demo.upgradePorts, demo.scope(), 1};
}

}  // namespace p7
