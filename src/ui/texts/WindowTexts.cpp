// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowTexts.h"

#include "TextTable.h"

namespace p7 {

namespace {

// Keeps the window's texts in Chinese and English in one constant table and looks them up by id.
// windowText reads the current language on each call, scans the table from the top and turns the
// matching UTF-8 literal into a QString. Nothing is cached, so a control that already shows a text
// needs a new call after a language switch. Numbered places such as %1 come back unfilled, for the
// caller to fill with QString::arg.
struct Pair {
    // The lookup stops at the first row with this id, so a second row for the same id would have
    // no effect.
    WindowText id;
    // Decoded with QString::fromUtf8, so the literals have to reach the program as UTF-8.
    const char* cn;
    // Must carry the same numbered places as the Chinese text: the caller fills them without
    // knowing which language it got.
    const char* en;
};

constexpr Pair Texts[] = {
    {WindowText::EditsTitle, "未保存的修改", "Unsaved changes"},
    {WindowText::EditsQuestion, "页面上模块 %1（%2）的参数已修改但尚未保存。\n读取其他模块会替换这些修改。",
     "The parameters of module %1 (%2) on the page have changes that are not saved.\n"
     "Reading a module now would replace them."},
    {WindowText::EditsSave, "保存", "Save"},
    {WindowText::EditsDiscard, "放弃修改", "Discard"},
    {WindowText::EditsCancel, "取消", "Cancel"},
    {WindowText::CommandRestart, "重启设备", "Restart"},
    {WindowText::CommandReset, "恢复出厂设置", "Factory reset"},
    {WindowText::CommandProfile, "应用配置文件 %1", "Apply profile %1"},
    {WindowText::CommandUpgrade, "固件升级 %1", "Firmware upgrade %1"},
    {WindowText::CommandAssign, "分配地址", "Assign addresses"},
    {WindowText::CommandSetLogin, "设置登录名密码", "Set login"},
    {WindowText::ResultsTitleOf, "%1 — %2 开始", "%1 — started %2"},
    {WindowText::ResultsRetryOf, "重试：%1", "Retry of %1"},
    {WindowText::ResultsFirstLine, "%1，%2 开始，共 %3 个模块", "%1, started %2, %3 module(s)"},
    {WindowText::ResultsProgressCancelled, "已完成 %1 / %2：已发送 %3 个，已取消 %4 个（未发送）",
     "%1 of %2 finished: %3 sent, %4 cancelled before anything was sent"},
    {WindowText::ResultsColumnVersion, "版本", "Version"},
    {WindowText::ResultsColumnVersionBefore, "升级前版本", "Version before"},
    {WindowText::ResultsColumnProgress, "进度", "Progress"},
    {WindowText::ResultsColumnVersionAfter, "升级后版本", "Version after"},
    {WindowText::ResultsVersionSearching, "正在查找…", "searching…"},
    {WindowText::ResultsVersionNotFound, "未再找到", "not found again"},
    {WindowText::ResultsCsvCommand, "命令", "Command"},
    {WindowText::ResultsCsvStarted, "开始时间", "Started"},
    {WindowText::UpgradeAdvice, " 升级已完成，请将升级过的模块恢复出厂默认。",
     " Upgrade successful: please restore the factory defaults of the upgraded modules."},
    {WindowText::RowUnsupported,
     "固件版本 %1：本程序只能配置 %2 或更高版本的固件。\n固件升级（设备菜单 > 固件升级）后即可配置。",
     "Firmware version %1: this program configures firmware %2 or newer.\n"
     "A firmware upgrade (device menu > Firmware upgrade) makes it configurable."},
    {WindowText::ReadUnsupported, " 模块固件版本 %1 过旧，本程序支持 %2 或更高版本：请先升级固件（设备菜单 > 固件升级）。",
     " The module's firmware version %1 is older than %2, the oldest this program configures: "
     "upgrade its firmware first (device menu > Firmware upgrade)."},
    {WindowText::ResetLeftOut, "另有 %1 个所选模块不在其中：它们的固件过旧，不接受命令。",
     "%1 other selected module(s) are left out: their firmware is too old to take commands."},
    {WindowText::ResetNoneLeft, " 所选模块的固件过旧，不接受恢复出厂设置命令，未发送。",
     " The selected modules' firmware is too old to take a factory reset; nothing sent."},
    {WindowText::UpgradeQuestionTitle, "固件升级", "Firmware upgrade"},
    {WindowText::UpgradeQuestionText,
     "确定将以下固件写入这 %1 个模块吗？先单独升级第一个模块，成功后其余模块每批最多 %2 个同时升级。升级期间请勿断电。",
     "Write this firmware image into these %1 modules? The first is upgraded alone; once it has taken the "
     "image the others follow, up to %2 at a time. Do not power them off meanwhile."},
    {WindowText::UpgradeQuestionImage, "固件：%1\n%2", "Image: %1\n%2"},
    {WindowText::UpgradeQuestionModule, "%1   %2   MAC %3   现为版本 %4", "%1   %2   MAC %3   now version %4"},
    {WindowText::UpgradeQuestionNoImageVersion, "固件文件未标明其版本：各模块升级后的版本在重新搜索到模块后显示于结果中。",
     "The image file does not state its version: each module's version after is shown in the results "
     "once the module answers a search again."},
    {WindowText::UpgradeQuestionLeftOut, "另有 %1 个所选模块不接受升级，将被跳过。",
     "%1 other selected module(s) take no upgrade and are skipped."},
    {WindowText::UpgradeImageRefused, " 固件文件不可用，未升级任何模块：%1",
     " The image cannot be served; no module was upgraded: %1"},
    {WindowText::UpgradeNoneLeft, " 所选模块的固件不接受升级，未升级任何模块。",
     " None of the selected modules takes an upgrade from here; nothing sent."},
    {WindowText::UpgradeStartButton, "升级", "Upgrade"},
    {WindowText::ApplyTargets, "目标模块：", "Target modules:"},
    {WindowText::ApplySkippedOld, "将跳过：固件过旧，不接受命令", "skipped: its firmware is too old to take commands"},
    {WindowText::ApplySkippedKind, "将跳过：%1 模块，配置文件用于 %2", "skipped: an %1 module, the profile is for %2"},
    {WindowText::ApplyTargetsName, "目标模块", "Target modules"},
    {WindowText::OptionsCaption, "选项", "Options"},
    {WindowText::ValueOn, "启用", "on"},
    {WindowText::ValueOff, "不启用", "off"},
    {WindowText::ValueNone, "无", "none"},
    {WindowText::BadValue, " 参数无效，未发送：%1 —— %2", " Invalid value, nothing sent: %1 — %2"},
    {WindowText::SaveLogItem, "保存日志…", "Save log…"},
    {WindowText::SaveLogFilter, "文本文件 (*.txt);;所有文件 (*)", "Text files (*.txt);;All files (*)"},
    {WindowText::SaveLogOperation, "操作日志", "Operation log"},
    {WindowText::SaveLogDataStream, "数据流日志", "Data-stream log"},
    {WindowText::LogSaved, " 日志已保存到 %1", " Log saved to %1"},
    {WindowText::LogNotSaved, " 日志未能保存到 %1：%2", " The log could not be saved to %1: %2"},
    {WindowText::FilterPlaceholder, "筛选：地址、名称、MAC 或版本", "Filter: address, name, MAC or version"},
    {WindowText::FilterName, "筛选设备列表", "Filter the device list"},
    {WindowText::RowsShown, "显示 %1 / %2 个", "%1 of %2 shown"},
    {WindowText::RowsAll, "共 %1 个", "%1 listed"},
    {WindowText::RowsSelected, "已选 %1 个", "%1 selected"},
};

constexpr TextTable<Texts> Table("Window");

}  // namespace

QString windowText(WindowText text)
{
    return Table.text(text);
}

TextTableView windowTextTable()
{
    return Table.view();
}

}  // namespace p7
