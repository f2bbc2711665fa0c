// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProbeTexts.h"

#include "TextTable.h"

namespace p7::exporter {

namespace {

struct Entry {
    ProbeText id;
    const char* en;
    const char* zh;
};

constexpr Entry Texts[] = {
    {ProbeText::TooManyAddresses, "%1 addresses: a probe covers at most %2", "%1 个地址：一次探测最多 %2 个"},
    {ProbeText::UnknownParameter, "unknown parameter \"%1\" (target, site, range, read)",
     "未知参数“%1”（target、site、range、read）"},
    {ProbeText::ParameterTwice, "parameter \"%1\" given twice", "参数“%1”重复"},
    {ProbeText::OneTarget, "give exactly one of target, site and range", "target、site、range 须且只须给出一个"},
    {ProbeText::BadRead, "read must be 0 or 1", "read 只能为 0 或 1"},
    {ProbeText::BadTarget, "target \"%1\" is neither a MAC nor an IPv4 address", "target“%1”既不是 MAC 也不是 IPv4 地址"},
    {ProbeText::SiteNotServed, "site \"%1\" is not served (start the exporter with --site %1)",
     "未提供站点“%1”（启动导出器时加 --site %1）"},
    {ProbeText::EmptyRange, "range is empty", "range 为空"},
};

constexpr TextTable<Texts> Table("Probe");

}  // namespace

QString probeText(ProbeText id)
{
    return Table.text(id);
}

QString probeText(ProbeText id, bool chinese)
{
    return Table.text(id, chinese);
}

TextTableView probeTextTable()
{
    return Table.view();
}

}  // namespace p7::exporter
