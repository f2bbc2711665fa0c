// SPDX-License-Identifier: GPL-3.0-or-later
// The program's four windows: the main window at once, the About box, credentials dialog and
// upgrade window when first wanted (a menu, a refused login, or these accessors), each once,
// wired by the main window; the program and the tests both make them here.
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
    // Made now if not yet.
    TFrm_About& about() { return *main_->aboutWindow(); }
    TFrm_Pswd& pswd() { return *main_->pswdWindow(); }
    Tfrm_Upgrade& upgrade() { return *main_->upgradeWindow(); }

private:
    // The secondary windows are children of it: they go with it.
    std::unique_ptr<TFrm_Main> main_;
};

}  // namespace p7
