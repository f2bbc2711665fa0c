// SPDX-License-Identifier: GPL-3.0-or-later
#include "RangeTexts.h"

#include "TextTable.h"

namespace p7 {

namespace {

// One text in both languages, as UTF-8 bytes. The id ties the row to its enumerator, so the order
// of the rows is free and need not follow the enum in the header.
struct Pair {
    RangeText id;
    const char* cn;
    const char* en;
};

constexpr Pair Texts[] = {
    {RangeText::SearchAddressesButton, "搜索地址…", "Search addresses…"},
    {RangeText::SearchAddressesHint, "按地址、地址范围或子网逐个单播搜索模块，可找到路由器之后的模块。",
     "Searches addresses, ranges or subnets one by one by unicast: finds modules beyond a router."},
    {RangeText::DialogTitle, "搜索地址", "Search addresses"},
    {RangeText::EntriesLabel, "地址、范围或子网（用逗号或换行分隔）：",
     "Addresses, ranges or subnets (separated by commas or lines):"},
    {RangeText::EntriesName, "要搜索的地址", "Addresses to search"},
    {RangeText::EntriesPlaceholder, "例如 10.2.0.0/24, 10.2.1.20-80, 10.2.3.7",
     "e.g. 10.2.0.0/24, 10.2.1.20-80, 10.2.3.7"},
    {RangeText::PlanNothing, "每个地址发送一个搜索请求。", "One search request goes to each address."},
    {RangeText::PlanCount, "%1 个地址，每秒 %3 个，约需 %2。", "%1 addresses, %3 a second: about %2."},
    {RangeText::PlanRefused, "将跳过：", "Skipped:"},
    {RangeText::PlanRefusedMore, "……另有 %1 项也将跳过（开始搜索时日志会列出全部）",
     "… and %1 entries more skipped (the log names them all when the search starts)"},
    {RangeText::StartButton, "搜索", "Search"},
    {RangeText::CancelButton, "取消", "Cancel"},
    {RangeText::KeepButton, "保存为站点…", "Keep as site…"},
    {RangeText::SitesButton, "站点…", "Sites…"},
    {RangeText::CloseButton, "关闭", "Close"},
    {RangeText::ProgressName, "搜索进度", "Search progress"},
    {RangeText::Progress, "已搜索 %1 / %2 个地址，%3 个模块应答", "%1 of %2 addresses, %3 modules answered"},
    {RangeText::Finished, "完成：已发送 %1 个请求，%2 个模块应答。", "Done: %1 requests sent, %2 modules answered."},
    {RangeText::Cancelled, "已取消。", "Cancelled."},
    {RangeText::BroadcastBeside, "本机网段内的地址由广播搜索，其应答已加入列表。",
     "The addresses on this PC's networks went to the broadcast; its answers are added to the list."},
    {RangeText::LargeTitle, "搜索大量地址", "A large search"},
    {RangeText::LargeStart, "开始搜索", "Search"},
    {RangeText::SitesTitle, "站点", "Sites"},
    {RangeText::SitesTableName, "站点列表", "Sites"},
    {RangeText::SitesColumnName, "名称", "Name"},
    {RangeText::SitesColumnRanges, "地址范围", "Ranges"},
    {RangeText::SitesTickTip, "勾选：点击“搜索设备”时一并搜索此站点。", "Ticked: Search Device searches this site too."},
    {RangeText::SiteNameLabel, "名称：", "Name:"},
    {RangeText::SiteRangesLabel, "范围：", "Ranges:"},
    {RangeText::SiteAdd, "添加", "Add"},
    {RangeText::SiteRename, "重命名", "Rename"},
    {RangeText::SiteRemove, "删除", "Remove"},
    {RangeText::SitesHint, "勾选的站点随“搜索设备”一起搜索。双击名称或范围可修改。",
     "Search Device also searches the ticked sites. Double-click a name or its ranges to change them."},
    {RangeText::SiteNotSaved, "站点未保存：", "Site not saved: "},
    {RangeText::SiteEmptyName, "名称为空", "the name is empty"},
    {RangeText::SiteNameTooLong, "名称超过 %1 个字符", "the name is longer than %1 characters"},
    {RangeText::SiteNameLineBreak, "名称中含有换行或其他控制字符", "the name holds a line break or another control character"},
    {RangeText::SiteNameTaken, "已有名为“%1”的站点", "there is a site \"%1\" already"},
    {RangeText::SiteNoEntries, "没有给出地址、范围或子网", "no address, range or subnet given"},
    {RangeText::SiteBadEntry, "%1：%2", "%1: %2"},
    {RangeText::SiteTooMany, "已有 %1 个站点，已达上限", "there are %1 sites already, the most kept"},
    {RangeText::SitesUnreadable, " 无法读取站点：", " The sites cannot be read: "},
    {RangeText::RowReachedByAddress, "通过其自身地址 %1 到达（单播）", "Reached at %1 by its own address"},
    {RangeText::RowSite, "站点：%1", "Site: %1"},
    {RangeText::RowUpgradeRefused, " 未升级：", " Not upgraded: "},
    {RangeText::SiteSearchLine, " 同时搜索 %1 个勾选的站点：%2", " Also searching %1 ticked site(s): %2"},
    {RangeText::RowMissingSince, "自 %1 起失踪：之前的搜索找到过，现在不再应答", "missing since %1: found by an earlier search, no longer answers"},
    {RangeText::RowNew, "新：之前的搜索未找到", "new: not found by the earlier searches"},
    {RangeText::RowNotInEffect, "已写入，尚未生效：保存的地址 %1，仍从 %2 应答", "written, not yet in effect: holds %1, still answers from %2"},
    {RangeText::CountMarks, "（%1 个失踪，%2 个新）", " (%1 missing, %2 new)"},
};

constexpr TextTable<Texts> Table("Range");

}  // namespace

QString rangeText(RangeText text)
{
    return Table.text(text);
}

TextTableView rangeTextTable()
{
    return Table.view();
}

}  // namespace p7
