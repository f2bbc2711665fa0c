// SPDX-License-Identifier: GPL-3.0-or-later
#include "ItemLineTexts.h"

#include "TextTable.h"

namespace p7 {

namespace {

struct Entry {
    ItemLineText id;
    const char* en;
    const char* zh;
};

constexpr Entry Texts[] = {
    {ItemLineText::Line, " %1 — %2 (%3): %4", " %1 — %2（%3）：%4"},
    {ItemLineText::UpgradeLine, " %1 — %2 (%3, was version %4): %5", " %1 — %2（%3，原版本 %4）：%5"},
    {ItemLineText::WithDetail, "%1: %2", "%1：%2"},
    {ItemLineText::Waiting, "waiting", "等待中"},
    {ItemLineText::Done, "done", "完成"},
    {ItemLineText::LoginRejected, "login rejected", "登录被拒绝"},
    {ItemLineText::ModuleError, "module error", "模块错误"},
    {ItemLineText::NoAnswer, "no answer", "无应答"},
    {ItemLineText::OtherAddress, "answered from another address", "从另一个地址应答"},
    {ItemLineText::Unsure, "outcome unknown", "结果无法确定"},
    {ItemLineText::Skipped, "skipped", "已跳过"},
    {ItemLineText::NotSupported, "the module's firmware is not supported", "模块固件不受支持"},
    {ItemLineText::Cancelled, "cancelled before anything was sent", "已取消，未发送"},
};

constexpr TextTable<Texts> Table("ItemLine");

}  // namespace

QString itemLineText(ItemLineText id, bool chinese)
{
    return Table.text(id, chinese);
}

TextTableView itemLineTextTable()
{
    return Table.view();
}

}  // namespace p7
