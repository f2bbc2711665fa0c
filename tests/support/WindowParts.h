// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's parts the window tests, benchmarks and p7pictures drive, found as any other
// control is: by object name (or by type where the part is no widget).
#pragma once

#include "DeviceListView.h"
#include "DeviceMenu.h"
#include "LogPane.h"
#include "ParamPane.h"
#include "SaveController.h"
#include "Unit_Main.h"

namespace uitest {

inline p7::DeviceListView* deviceList(const p7::TFrm_Main& w)
{
    return w.findChild<p7::DeviceListView*>(QStringLiteral("lv_Dev"));
}

inline p7::LogPane* logs(const p7::TFrm_Main& w)
{
    return w.findChild<p7::LogPane*>(QStringLiteral("rzpgcntrl_Logs"));
}

inline p7::ParamPane* paramPane(const p7::TFrm_Main& w)
{
    return w.findChild<p7::ParamPane*>(QStringLiteral("rzpgcntrl_Param"));
}

inline p7::DeviceMenu* deviceMenu(const p7::TFrm_Main& w)
{
    return w.findChild<p7::DeviceMenu*>(QStringLiteral("pm_NetDev"));
}

// The page the pane shows as the user sees it: PageNone while the pane is hidden.
inline int shownPage(const p7::TFrm_Main& w)
{
    const p7::ParamPane* pane = paramPane(w);
    return pane->isHidden() ? p7::PageNone : pane->currentIndex() + 1;
}

// The only one the window makes.
inline p7::SaveController* saves(const p7::TFrm_Main& w) { return w.findChild<p7::SaveController*>(); }

}  // namespace uitest
