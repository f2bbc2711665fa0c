// SPDX-License-Identifier: GPL-3.0-or-later
#include "AssignTexts.h"

#include "TextTable.h"

namespace p7 {

namespace {

// Holds the wording of the AssignText ids in English and Chinese, as UTF-8, and looks it up by id.
// The one-argument assignText picks the language of the interface and passes on to the other,
// which scans the table. The %1 and %2 come back unfilled: the caller puts in the values.
struct Entry {
    AssignText id;
    const char* en;
    const char* zh;
};

constexpr Entry Texts[] = {
    {AssignText::ModuleHasIt, "module %1 already has it", "模块 %1 已使用该地址"},
    {AssignText::ModulesHaveIt, "%1 modules already answer from it", "已有 %1 个模块使用该地址"},
    {AssignText::HostAnswers, "a host on the LAN answers for it", "局域网中已有主机使用该地址"},
    {AssignText::ThisPcHasIt, "it is this computer's address", "这是本机的地址"},
    {AssignText::NoAddressLeft, "no address left in %1", "%1 中已无可用地址"},
    {AssignText::NotFound, "no module answers under this MAC", "没有模块使用此MAC应答"},
    {AssignText::NotSupported, "this program does not configure this module", "本程序不支持配置此模块"},
    {AssignText::SameAddressTwice, "it already answers from %1", "它已在 %1 应答"},
    {AssignText::NowAt, "now at %1", "现在位于 %1"},
    {AssignText::NotFoundAt, "written, not found at %1 within %2 s", "已写入，%2 秒内未在 %1 找到"},
    {AssignText::NowOnDhcp, "set to DHCP, now at %1", "已设为DHCP，现在位于 %1"},
    {AssignText::NotFoundAfterDhcp, "set to DHCP, not found within %1 s", "已设为DHCP，%1 秒内未找到"},
    {AssignText::PlanLine, "line %1: %2", "第 %1 行：%2"},
    {AssignText::PlanNotMac, "\"%1\" is not a MAC address", "“%1”不是MAC地址"},
    {AssignText::PlanNotAddress, "\"%1\" is not an address a module can take",
     "“%1”不是模块可以使用的地址"},
    {AssignText::PlanNoColumns, "the header names no MAC or no address column (mac,ip[,name[,mask[,gateway]]])",
     "表头缺少MAC列或地址列（mac,ip[,name[,mask[,gateway]]]）"},
    {AssignText::PlanMacTwice, "%1 is given twice (first on line %2)", "%1 重复出现（第 %2 行已有）"},
    {AssignText::PlanAddressTwice, "%1 is given twice (first on line %2)", "%1 重复出现（第 %2 行已有）"},
    {AssignText::PlanMissingAddress, "a MAC without an address", "只有MAC，没有地址"},
    {AssignText::PlanTooLarge, "the file is larger than %1 bytes", "文件超过 %1 字节"},
    {AssignText::PlanEmpty, "the file names no module", "文件中没有任何模块"},
    {AssignText::PlanBadQuotes, "a quoted field is not closed", "引号未闭合"},
    {AssignText::BadFirstAddress, "\"%1\" is not an address", "“%1”不是有效地址"},
    {AssignText::BadMask, "\"%1\" is not a subnet mask", "“%1”不是有效的子网掩码"},
    {AssignText::BadGateway, "\"%1\" is not a gateway address", "“%1”不是有效的网关地址"},
    {AssignText::GatewayOutside, "the gateway %1 is not in %2", "网关 %1 不在 %2 中"},
    {AssignText::FirstIsNotAHost, "%1 is no host address of %2", "%1 不是 %2 中的主机地址"},
    {AssignText::SharedAddressTip, "%1 modules answer from %2: give them their own addresses",
     "%1 个模块使用同一地址 %2：请为它们分配各自的地址"},
    {AssignText::SharedMacTip, "Modules at %2 answer under the one MAC %1: a command to it reaches all of them",
     "%2 的模块使用同一MAC %1：发往该MAC的命令会到达所有这些模块"},
    {AssignText::FactoryLoginTip, "Still on the factory login: give it a login of its own (Set login…)",
     "仍在使用出厂用户名密码：请为其设置新的用户名密码（设置用户名密码…）"},
    {AssignText::SetLoginSkipped, "login not written: %1", "未写入用户名密码：%1"},
    {AssignText::IsTheGateway, "it is the gateway", "这是网关地址"},
    {AssignText::AnswersFromElsewhere, "written, it names %1 but answers from %2",
     "已写入，模块报告地址 %1，但从 %2 应答"},
    {AssignText::TwoAnswerFrom, "two modules answer from %1: %2", "两个模块从 %1 应答：%2"},
    {AssignText::MaskKept, "kept", "保持不变"},
    {AssignText::SharedMacSkipped, "%1 modules answer under this MAC: a write would give all of them one address",
     "%1 个模块使用此MAC：写入会让它们全部得到同一个地址"},
    {AssignText::MaskAndGateway, "mask %1\tgateway %2", "掩码 %1\t网关 %2"},
    {AssignText::FleetSharedAddress, "shared.StaticIP: the shared part would give every module the same address",
     "shared.StaticIP：公共部分会让所有模块得到同一个地址"},
    {AssignText::FleetAddressTwice, "StaticIP %1 is given to two modules, %2 and %3", "StaticIP %1 被分配给两个模块：%2 和 %3"},
    {AssignText::SharedMacWriteRefused,
     "Refused: modules at %2 answer under one MAC, %1; a write reaches all of them and would give each the "
     "same base block (address, name, login, MAC). Nothing was sent; give them MACs of their own first.",
     "已拒绝：%2 上的多个模块使用同一个MAC %1；写入会到达所有这些模块，使它们得到相同的基本参数（地址、名称、"
     "用户名密码、MAC）。未发送任何数据；请先为它们设置各自的MAC。"},
    {AssignText::NotSelectedRow, "not selected: gets nothing", "未选中：不作任何更改"},
    {AssignText::LeftAlone, "not in the plan: left alone", "地址表中没有此模块：保持不变"},
    {AssignText::NothingToChange, "nothing to change", "无需更改"},
    {AssignText::NameChange, "%1 → %2", "%1 → %2"},
};

constexpr TextTable<Texts> Table("Assign");

}  // namespace

QString assignText(AssignText id)
{
    return Table.text(id);
}

QString assignText(AssignText id, bool chinese)
{
    return Table.text(id, chinese);
}

TextTableView assignTextTable()
{
    return Table.view();
}

}  // namespace p7
