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

ProgramWindows::ProgramWindows(const MainParts& parts, UpgradeEngine& upgradeEngine)
    : main_(std::make_unique<TFrm_Main>(inScope(parts, upgradeEngine)))
{
    TFrm_Main* main = main_.get();
    const std::filesystem::path files = parts.dirs.Files;
    TCfgFile* cfg = parts.cfg;
    const QString demoImage = parts.demo ? parts.demo->firmwareFile : QString();
    main_->setWindowMakers({
        [main, files] { return new TFrm_About(files, main); },
        [main] { return new TFrm_Pswd(main); },
        [main, cfg, &upgradeEngine, demoImage] {
            auto* upgrade = new Tfrm_Upgrade(upgradeEngine, *cfg, main);
            if (!demoImage.isEmpty())
                upgrade->offerImageFile(demoImage);
            return upgrade;
        },
    });
}

ProgramWindows::~ProgramWindows() = default;

}  // namespace p7
