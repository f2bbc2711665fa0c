// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramWindows.h"

#include "DemoUpgrade.h"

#include "Unit_About.h"
#include "Unit_Pswd.h"
#include "Unit_Udp.h"
#include "UpgradeEngine.h"
#include "frmUpgrade.h"

namespace p7 {

namespace {

// The engine objects reach the demo's simulated modules, and nothing beyond its loopback scope.
const MainParts& inScope(const MainParts& parts, UpgradeEngine& upgradeEngine)
{
    if (parts.demo) {
        if (parts.udp)
            parts.udp->setScope(parts.demo->scope());
        upgradeEngine.setNetwork(DemoUpgradeNetwork(*parts.demo));
    }
    return parts;
}

}  // namespace

// main_ is declared first in the class and so is built first; the other three windows need it as
// their parent. parts.cfg is dereferenced without a test.
ProgramWindows::ProgramWindows(const MainParts& parts, UpgradeEngine& upgradeEngine)
    : main_(std::make_unique<TFrm_Main>(inScope(parts, upgradeEngine))),
      about_(new TFrm_About(parts.dirs.Files, main_.get())),
      pswd_(new TFrm_Pswd(main_.get())),
      upgrade_(new Tfrm_Upgrade(upgradeEngine, *parts.cfg, main_.get()))
{
    main_->attachWindows(about_, pswd_, upgrade_);
    if (parts.demo && !parts.demo->firmwareFile.isEmpty())
        upgrade_->offerImageFile(parts.demo->firmwareFile);
}

ProgramWindows::~ProgramWindows() = default;

}  // namespace p7
