// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordTexts.h"

#include "TextTable.h"

namespace p7 {

namespace {

struct Pair {
    RecordText id;
    const char* cn;
    const char* en;
};

constexpr Pair Texts[] = {
    {RecordText::NothingEdited, " 页面上没有修改任何参数：未写入模块。",
     " Nothing was changed on the page: nothing was written to the module."},
    {RecordText::ReadingBeforeSave, " 写入前重新读取模块 %1 的参数…", " Reading module %1 again before writing…"},
    {RecordText::ReadBeforeSaveFailed, " 写入前未能重新读取模块 %1：未写入。",
     " Module %1 could not be read again before writing: nothing was written."},
    {RecordText::WritingEdited, " 只写入修改过的参数：%1", " Writing only the changed fields: %1"},
    {RecordText::ModuleChanged, " 模块 %1 在页面读取后已被修改：%2",
     " Module %1 changed since its page was read: %2"},
    {RecordText::ChangedTitle, "模块已被修改", "Module changed"},
    {RecordText::ChangedQuestion,
     "模块 %1 在页面读取后已被修改（%2）。\n您修改的参数：%3。\n写入您的修改（其余参数保持模块现在的值），还是重新读取页面？",
     "Module %1 changed since its page was read (%2).\nYou changed: %3.\nWrite your changes (every other "
     "field stays as the module holds it now), or reload the page?"},
    {RecordText::ChangedBoth, "\n以下参数您和模块都修改过，写入将以您的值覆盖：%1",
     "\nBoth you and the module changed: %1. Writing puts your values over the module's."},
    {RecordText::WriteMine, "写入我的修改", "Write my changes"},
    {RecordText::ReloadPage, "重新读取", "Reload"},
    {RecordText::CancelSave, "取消", "Cancel"},
    {RecordText::SaveCancelled, " 未写入：页面保持不变。", " Nothing written: the page is kept as it is."},
    {RecordText::PageStale, " 页面上模块 %1 的参数已过时（%2），请重新读取。",
     " The page no longer shows module %1 as it is (%2): read it again."},
    {RecordText::VersionNow, " 升级后重新找到模块 %1（%2）：固件版本 V%3 → V%4",
     " Module %1 (%2) found again after its upgrade: firmware V%3 → V%4"},
    {RecordText::OnSerialPort, "（串口 %1）", "on %1"},
};

constexpr TextTable<Texts> Table("Record");

}  // namespace

QString recordText(RecordText text, bool chinese)
{
    return Table.text(text, chinese);
}

QString recordText(RecordText text)
{
    return Table.text(text);
}

TextTableView recordTextTable()
{
    return Table.view();
}

}  // namespace p7
