// SPDX-License-Identifier: GPL-3.0-or-later
#include "FreshTexts.h"

#include "TextTable.h"

namespace p7 {

namespace {

// Looks up a text by its FreshText value in one constant table and returns the Chinese or English
// column, as the current language asks. The markers %1, %2 and %3 come back unfilled, so the
// caller supplies the values with QString::arg. The language is read at each call and nothing is
// cached; a text already on a control changes only when it is fetched and set again.
struct Pair {
    FreshText id;
    // Chinese comes first in each row. Both columns are plain pointers, so swapped texts would
    // compile and show the wrong language.
    const char* cn;
    const char* en;
};

constexpr Pair Texts[] = {
    {FreshText::SharedAddressesCount, "，其中 %1 个地址由多个模块共用", ", addresses shared by several modules: %1"},
    {FreshText::SelectSharingItem, "选择共用此地址的模块", "Select the modules sharing this address"},
    {FreshText::AssignItem, "分配地址…", "Assign addresses…"},
    {FreshText::SetLoginItem, "设置用户名密码…", "Set login…"},
    {FreshText::AssignTitle, "分配地址", "Assign addresses"},
    {FreshText::AssignFirst, "起始地址：", "First address:"},
    {FreshText::AssignMask, "子网掩码：", "Mask:"},
    {FreshText::AssignGateway, "网关：", "Gateway:"},
    {FreshText::AssignGatewayHint, "留空则保留各模块原网关", "empty: each module keeps its own"},
    {FreshText::AssignDhcp, "改为DHCP（不分配固定地址）", "DHCP instead of fixed addresses"},
    {FreshText::AssignLoadPlan, "从地址表加载…", "Load an address plan…"},
    {FreshText::AssignUseRange, "改用地址范围", "Use the range"},
    {FreshText::AssignPlanFile, "地址表：%1", "Address plan: %1"},
    {FreshText::AssignPlanFilter, "地址表 (*.csv *.txt);;所有文件 (*)", "Address plans (*.csv *.txt);;All files (*)"},
    {FreshText::AssignPreviewName, "分配预览", "Assignment preview"},
    {FreshText::AssignColumnMac, "MAC地址", "MAC"},
    {FreshText::AssignColumnName, "名称", "Name"},
    {FreshText::AssignColumnNow, "当前地址", "Address now"},
    {FreshText::AssignColumnNew, "新地址", "Address to be"},
    {FreshText::AssignColumnMask, "掩码 / 网关", "Mask / gateway"},
    {FreshText::AssignMaskHint, "留空则保留各模块原掩码和网关", "empty: each module keeps its own mask and gateway"},
    {FreshText::AssignChecking, "正在检查局域网中这些地址是否已被使用…", "Checking whether hosts on the LAN use these addresses…"},
    {FreshText::AssignReady, "%1 个模块将获得地址；确定后先读取每个模块，再只写入地址设置。",
     "%1 modules get an address; OK reads each module, then writes only its address settings."},
    {FreshText::AssignReadyNamed, "%1 个模块将获得地址，其中 %2 个将改名；确定后先读取每个模块，再只写入地址设置和名称。",
     "%1 modules get an address, %2 of them a new name; OK reads each module, then writes only its address settings and name."},
    {FreshText::AssignNothing, "没有模块可以获得地址。", "No module gets an address."},
    {FreshText::AssignSkipped, "跳过：%1", "skipped: %1"},
    {FreshText::AssignOk, "分配", "Assign"},
    {FreshText::AssignStarted, " 开始为 %1 个模块分配地址", " Assigning addresses to %1 modules"},
    {FreshText::AssignOffNetworks, "注意：以下新地址不在本机的任何网络中：%1。写入后，本机只能经路由器访问这些模块。",
     "Note: not on any network of this PC: %1. Once written, this PC reaches these modules only through a router."},
    {FreshText::AssignGatewayOff, "注意：网关 %1 不在新地址的子网 %2 内，模块将无法访问该网关。",
     "Note: the gateway %1 is outside the subnet %2 of the new addresses: the modules will not reach it."},
    {FreshText::AssignGatewayKept, "注意：未填写网关，模块保留原来的网关，而它位于原来的网络中，不在新子网 %1 内。",
     "Note: no gateway given: the modules keep their own, which lies on their old network, outside the new subnet %1."},
    {FreshText::AssignModulesCount, "所选模块：%1 个（按列表顺序）", "Modules: %1 (in the list's order)"},
    {FreshText::SetLoginTitle, "设置用户名密码", "Set login"},
    {FreshText::SetLoginUser, "新用户名：", "New user name:"},
    {FreshText::SetLoginPassword, "新密码：", "New password:"},
    {FreshText::SetLoginRepeat, "再次输入密码：", "Repeat the password:"},
    {FreshText::SetLoginMismatch, "两次输入的密码不一致。", "The two passwords differ."},
    {FreshText::SetLoginModules, "将写入 %1 个模块（先读取，其他参数保持不变），并记住各模块的新用户名密码。",
     "Written into %1 modules (each read first, everything else kept), then remembered for them."},
    {FreshText::SetLoginStarted, " 开始为 %1 个模块设置用户名密码", " Setting the login of %1 modules"},
    {FreshText::PswdOneModule, "模块 %1 %2（%3）拒绝了用户名密码", "Module %1 %2 (%3) refused the login"},
    {FreshText::PswdManyModules, "%1 个模块拒绝了用户名密码", "%1 modules refused the login"},
    {FreshText::PswdMakeDefault, "作为所有模块的默认用户名密码", "Make it the login of every module"},
    {FreshText::IdentityOneModuleOnly, "仅限单个模块：否则多个模块会得到同一地址、MAC和名称",
     "Only for one module: several modules would all get one address, MAC and name"},
    {FreshText::SameMacCommand, " %2 的模块使用同一MAC %1：发往该MAC的命令会到达所有这些模块",
     " Modules at %2 answer under one MAC %1: a command to that MAC reaches all of them"},
    {FreshText::LoginsNotSaved, " 各模块的用户名密码未能保存：", " The modules' logins could not be saved: "},
};

constexpr TextTable<Texts> Table("Fresh");

}  // namespace

QString freshText(FreshText id)
{
    return Table.text(id);
}

TextTableView freshTextTable()
{
    return Table.view();
}

}  // namespace p7
