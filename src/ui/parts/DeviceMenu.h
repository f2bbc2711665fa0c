// SPDX-License-Identifier: GPL-3.0-or-later
// The device list's context menu (pm_NetDev): its items in order and which of them the shown
// page enables. What each item does is the main window's (MainDeviceMenu.cpp).
#pragma once

#include <QMenu>

#include <vector>

namespace p7 {

class DeviceMenu : public QMenu {
    Q_OBJECT
    // First: the items below are made in menu order into it.
    std::vector<QAction*> items_;  // in menu order, separators included

public:
    explicit DeviceMenu(QWidget* parent = nullptr);

    // Every item to that state, then the two copy items enabled again.
    void EnableDeviceMenu(bool enabled);
    // The enabling that goes with a page code (PageNone to PageXC).
    void enableForPage(int page);
    // Several rows selected: what can be done to all of them (no web page, which is one module's).
    void enableForSeveral();
    // The copy items named for what they copy: the selected row's MAC, the selected rows' MACs,
    // or every row's. After the texts of the language; a language file's own names are kept.
    void nameCopyItems(int selectedRows);

    QAction* const mniReadTheParam;  // never visible
    QAction* const mni_OpenWeb;
    QAction* const mni_Restart;
    QAction* const mni_FirmwareUp;
    QAction* const mni_Reset;
    QAction* const mni_DevApplyProfile;  // reads each module itself: enabled as the copy items
    QAction* const mni_CopyTheMac;
    QAction* const mni_CopeAllMac;
    // Modules fresh from the factory: enabled by FreshActions as the menu opens.
    QAction* const mni_SelectSharing;
    QAction* const mni_AssignAddresses;
    QAction* const mni_SetLogin;
};

}  // namespace p7
