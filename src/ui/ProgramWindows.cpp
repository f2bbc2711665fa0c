/*
 * Builds the main window and the about, login and upgrade windows with it as Qt parent, so it
 * deletes them, then hands them over through attachWindows.
 */
#include "ProgramWindows.h"

#include "Unit_About.h"
#include "Unit_Pswd.h"
#include "frmUpgrade.h"

namespace p7 {

ProgramWindows::ProgramWindows(const MainParts& parts, UpgradeEngine& upgradeEngine)
    : main_(std::make_unique<TFrm_Main>(parts)),
      about_(new TFrm_About(parts.dirs.Files, main_.get())),
      pswd_(new TFrm_Pswd(main_.get())),
      upgrade_(new Tfrm_Upgrade(upgradeEngine, *parts.cfg, main_.get()))
{
    main_->attachWindows(about_, pswd_, upgrade_);
}

ProgramWindows::~ProgramWindows() = default;

}  // namespace p7
