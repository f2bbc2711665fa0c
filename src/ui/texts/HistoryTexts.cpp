// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryTexts.h"

#include "TextTable.h"

#include <QRegularExpression>

namespace p7 {

namespace {

// Supplies the words of the change history from two constant tables: one searched by HistoryText
// for the window's own texts, the other by the key strings of operations and outcomes. Both
// lookups read the current language when a row matches, so the same key can be shown in either
// language later. They differ on a miss: an id without a row gives an empty string, while an
// unknown key is returned as it came.
struct Entry {
    HistoryText id;
    const char* en;
    const char* zh;
};

constexpr Entry Texts[] = {
    {HistoryText::MenuItem, "Change history…", "修改记录…"},
    {HistoryText::Title, "Change history", "修改记录"},
    {HistoryText::MacLabel, "MAC:", "MAC："},
    {HistoryText::MacPlaceholder, "all modules (or a MAC, or part of one)", "全部模块（或输入MAC的全部或一部分）"},
    {HistoryText::TableName, "Changes made to the modules", "对模块所做的修改"},
    {HistoryText::ColumnTime, "Time (UTC)", "时间（UTC）"},
    {HistoryText::ColumnUser, "User", "用户"},
    {HistoryText::ColumnHost, "Computer", "计算机"},
    {HistoryText::ColumnProgram, "Program", "程序"},
    {HistoryText::ColumnMac, "MAC", "MAC"},
    {HistoryText::ColumnAddress, "Address", "地址"},
    {HistoryText::ColumnOperation, "Operation", "操作"},
    {HistoryText::ColumnChanges, "Before → after", "修改前 → 修改后"},
    {HistoryText::ColumnOutcome, "Outcome", "结果"},
    {HistoryText::Reload, "Reload", "刷新"},
    {HistoryText::Copy, "Copy table", "复制表格"},
    {HistoryText::SaveCsv, "Save as CSV…", "另存为CSV…"},
    {HistoryText::Close, "Close", "关闭"},
    {HistoryText::CsvFilter, "CSV files (*.csv)", "CSV文件 (*.csv)"},
    {HistoryText::Count, "%1 of %2 changes, from %3", "显示 %2 条修改中的 %1 条，来自 %3"},
    {HistoryText::Empty, "No change has been recorded yet (%1).", "尚未记录任何修改（%1）。"},
    {HistoryText::NotRecorded, "This program records no change history.", "本程序不记录修改。"},
    {HistoryText::BrokenLines, "%1 lines that are no history entry were left out.", "已略过 %1 行无法识别的记录。"},
    {HistoryText::Saved, "Saved to %1.", "已保存到 %1。"},
    {HistoryText::NotSaved, "Not saved to %1: %2", "未能保存到 %1：%2"},
    {HistoryText::SecretChanged, "changed", "已更改"},
    {HistoryText::RestoreBefore, "Restore the settings before this change", "恢复此次更改之前的设置"},
    {HistoryText::RestoreNone, "Only a write's row can be restored.", "只有写入的记录可以恢复。"},
};

constexpr TextTable<Texts> Table("History");

// The words of the history file's operation and outcome keys, keyed by them.
struct KeyEntry {
    const char* id;
    const char* en;
    const char* zh;
};

constexpr KeyEntry Keys[] = {
    {"write", "write", "写入"},
    {"address", "address assignment", "地址分配"},
    {"login", "login change", "登录更改"},
    {"restart", "restart", "重启"},
    {"factory-reset", "factory reset", "恢复出厂设置"},
    {"upgrade", "firmware upgrade", "固件升级"},
    {"replace", "replacement", "替换"},
    {"restore", "restore", "恢复"},
    {"done", "done", "完成"},
    {"login-rejected", "login rejected", "登录被拒绝"},
    {"module-error", "module error", "模块错误"},
    {"no-answer", "no answer", "无应答"},
    {"other-address", "answered from another address", "从另一个地址应答"},
    {"unsure", "outcome unknown", "结果无法确定"},
    {"succeeded", "succeeded", "成功"},
    {"failed", "failed", "失败"},
    {"mismatch", "image does not match", "固件不匹配"},
    {"timed-out", "timed out", "超时"},
    {"served-other", "served to another MAC", "发给了另一个MAC"},
    {"abandoned", "abandoned", "已放弃"},
    {"cancelled", "cancelled", "已取消"},
};

constexpr TextTable<Keys> KeyTable("HistoryKey");

bool chinese()
{
    return TextsInChinese();
}

}  // namespace

QString historyText(HistoryText id)
{
    return Table.text(id);
}

QString historyKeyText(const QString& key)
{
    const QByteArray id = key.toUtf8();
    return KeyTable.has(id.constData()) ? KeyTable.text(id.constData()) : key;
}

TextTableView historyTextTable()
{
    return Table.view();
}

TextTableView historyKeyTextTable()
{
    return KeyTable.view();
}

QString historyFieldText(const QString& field)
{
    return chinese() && field == QLatin1String("firmware") ? QString::fromUtf8("固件") : field;
}

QString historyValueText(const QString& field, const QString& value)
{
    if (!chinese() || field != QLatin1String("firmware"))
        return value;
    if (value == QLatin1String("version not known"))
        return QString::fromUtf8("版本未知");
    static const QRegularExpression version(QStringLiteral("^version (\\d+)$"));
    if (const auto m = version.match(value); m.hasMatch())
        return QString::fromUtf8("版本 %1").arg(m.captured(1));
    static const QRegularExpression image(
        QStringLiteral("^(.*) \\((\\d+) bytes, hardware tag ([^,]*), SHA-256 ([0-9a-fA-F]+)\\)$"));
    if (const auto m = image.match(value); m.hasMatch())
        return QString::fromUtf8("%1（%2 字节，硬件标记 %3，SHA-256 %4）")
            .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4));
    return value;
}

}  // namespace p7
