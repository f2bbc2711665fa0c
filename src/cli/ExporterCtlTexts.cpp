// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExporterCtlTexts.h"

#include "TextTable.h"

namespace p7ctl {

namespace {

struct Entry {
    ExporterCtlText id;
    const char* en;
    const char* zh;
};

constexpr Entry Texts[] = {
    {ExporterCtlText::NoRangeOption, "the exporter takes a range per scrape (/probe?range=R), not --range",
     "导出器在每次抓取时接受范围（/probe?range=R），不接受 --range"},
    {ExporterCtlText::BadListen, "--listen takes ADDRESS:PORT, e.g. 127.0.0.1:9727, not \"%1\"",
     "--listen 应为 地址:端口，例如 127.0.0.1:9727，而不是“%1”"},
    {ExporterCtlText::CannotListen, "cannot listen on %1:%2: %3", "无法在 %1:%2 监听：%3"},
    {ExporterCtlText::Listening, "p7ctl exporter: listening on %1", "p7ctl exporter：正在 %1 监听"},
    {ExporterCtlText::NotLoopback,
     "p7ctl exporter: %1 is not a loopback address: anyone who reaches it can make the exporter search and read the modules.",
     "p7ctl exporter：%1 不是回环地址：能访问它的任何人都可以让导出器搜索并读取模块。"},
};

constexpr p7::TextTable<Texts> Table("ExporterCtl");

}  // namespace

QString exporterCtlText(ExporterCtlText id)
{
    return Table.text(id);
}

QString exporterCtlText(ExporterCtlText id, bool chinese)
{
    return Table.text(id, chinese);
}

p7::TextTableView exporterCtlTextTable()
{
    return Table.view();
}

}  // namespace p7ctl
