// SPDX-License-Identifier: GPL-3.0-or-later
// The program's four windows, created once in their order (main window, About box, credentials
// dialog, upgrade window) and wired together; the program and the tests both make them here.
#pragma once

#include "Unit_Main.h"

#include <memory>

namespace p7 {

class TFrm_About;
class TFrm_Pswd;
class Tfrm_Upgrade;
class UpgradeEngine;

class ProgramWindows {
public:
    // parts.cfg must be set: the upgrade window reads its settings from it. With parts.demo the
    // UDP service and the upgrade engine are set to work in the demo's scope and ports.
    ProgramWindows(const MainParts& parts, UpgradeEngine& upgradeEngine);
    ~ProgramWindows();

    TFrm_Main& main() { return *main_; }
    TFrm_About& about() { return *about_; }
    TFrm_Pswd& pswd() { return *pswd_; }
    Tfrm_Upgrade& upgrade() { return *upgrade_; }

private:
    std::unique_ptr<TFrm_Main> main_;
    // Children of the main window: they go with it.
    TFrm_About* about_;
    TFrm_Pswd* pswd_;
    Tfrm_Upgrade* upgrade_;
};

}  // namespace p7
