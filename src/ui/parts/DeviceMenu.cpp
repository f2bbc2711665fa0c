// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceMenu.h"

#include "PageCode.h"
#include "UiText.h"
#include "Unit_AppLang.h"

namespace p7 {

namespace {

// A null caption makes a separator. Either way the action is recorded in items, so
// EnableDeviceMenu reaches it.
QAction* item(QMenu* menu, std::vector<QAction*>& items, const char* name, const char* caption)
{
    QAction* a = caption ? menu->addAction(QString::fromUtf8(caption)) : menu->addSeparator();
    a->setObjectName(name);
    items.push_back(a);
    return a;
}

}  // namespace

// Members are initialised in the order the class declares them, and that order is the menu order.
// A separator has no member, so the comma operator adds it just before the item that follows:
// mni_OpenWeb first makes mniN4, then itself. items_ must be declared ahead of the actions,
// because these initialisers already push into it.
DeviceMenu::DeviceMenu(QWidget* parent)
    : QMenu(parent),
      mniReadTheParam(item(this, items_, "mniReadTheParam", "读取参数")),
      mni_OpenWeb((item(this, items_, "mniN4", nullptr), item(this, items_, "mni_OpenWeb", "打开网页"))),
      mni_Restart(item(this, items_, "mni_Restart", "重启设备")),
      mni_FirmwareUp(item(this, items_, "mni_FirmwareUp", "固件升级")),
      mni_Reset(item(this, items_, "mni_Reset", "恢复出厂设置")),
      mni_DevApplyProfile(item(this, items_, "mni_DevApplyProfile", "应用配置文件…")),
      mni_CopyTheMac((item(this, items_, "mniN5", nullptr), item(this, items_, "mni_CopyTheMac", "复制选中MAC"))),
      mni_CopeAllMac(item(this, items_, "mni_CopeAllMac", "复制所有MAC")),
      mni_SelectSharing((item(this, items_, "mniN6", nullptr), item(this, items_, "mni_SelectSharing", "选择共用此地址的模块"))),
      mni_AssignAddresses(item(this, items_, "mni_AssignAddresses", "分配地址…")),
      mni_SetLogin(item(this, items_, "mni_SetLogin", "设置用户名密码…"))
{
    setObjectName("pm_NetDev");
    mniReadTheParam->setVisible(false);
}

void DeviceMenu::nameCopyItems(int selectedRows)
{
    // The table's English names ("Copy The Mac", "Cope All Mac") say neither how many nor right.
    if (CurrentUiLanguage() != UiLanguage::English)
        return;
    if (const QString table = langText("lang_mni_CopyTheMac");
        table == QLatin1String("Copy The Mac") || table.startsWith(QLatin1String("Copy the MAC")))
        mni_CopyTheMac->setText(selectedRows > 1 ? QStringLiteral("Copy the MACs") : QStringLiteral("Copy the MAC"));
    if (langText("lang_mni_CopeAllMac") == QLatin1String("Cope All Mac"))
        mni_CopeAllMac->setText(QStringLiteral("Copy all MACs"));
}

void DeviceMenu::EnableDeviceMenu(bool enabled)
{
    for (QAction* a : items_)
        a->setEnabled(enabled);
    // These three stay usable even when everything else is turned off.
    mni_CopyTheMac->setEnabled(true);
    mni_CopeAllMac->setEnabled(true);
    mni_DevApplyProfile->setEnabled(true);
}

void DeviceMenu::enableForSeveral()
{
    EnableDeviceMenu(true);
    mni_OpenWeb->setEnabled(false);
}

// An unknown page code leaves the enabling as it was.
void DeviceMenu::enableForPage(int page)
{
    switch (page) {
    case PageNone:
        EnableDeviceMenu(false);
        // With no page shown, the upgrade remains available along with the copy items and the
        // profile item.
        mni_FirmwareUp->setEnabled(true);
        break;
    case PageXA:
        // No web page, restart or upgrade over the serial line.
        EnableDeviceMenu(true);
        for (QAction* a : {mni_OpenWeb, mni_Restart, mni_FirmwareUp})
            a->setEnabled(false);
        break;
    case PageXB:
    case PageXC:
        EnableDeviceMenu(true);
        mni_FirmwareUp->setEnabled(true);
        break;
    default:
        break;
    }
}

}  // namespace p7
