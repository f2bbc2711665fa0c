// SPDX-License-Identifier: GPL-3.0-or-later
#include "OwnTexts.h"

#include "TextTable.h"

namespace p7 {

namespace {

// Holds fixed texts for the log, the device list and the dialogs for results and profiles, each as
// a Chinese and English pair under an OwnText value. ownText searches the table from the top,
// picks the column for the current language and converts it from UTF-8. It fills in nothing: a
// text with markers is completed by the caller, and one ending in a colon is a prefix to which the
// caller adds the detail, as OpenUrlOrReport does with the address.
struct Pair {
    OwnText id;
    // Chinese before English in each row. The compiler cannot tell the two columns apart, so a
    // swapped pair shows up only on screen.
    const char* cn;
    const char* en;
};

constexpr Pair Texts[] = {
    {OwnText::SettingsNotSaved, " 设置未能保存：", " Settings could not be saved: "},
    {OwnText::SaveNotFromThisModule, " 页面显示的不是所选模块的参数，请先点击该模块读取参数。",
     " The page does not show the selected module's parameters: click the module to read it first."},
    {OwnText::SerialReadFirst, " 请先通过串口读取参数，再保存。",
     " Please read the parameters over the serial port before saving."},
    {OwnText::FieldDoesNotConvert, " 参数无效，未发送：", " Invalid value, nothing sent: "},
    {OwnText::WriteInProgress, " 上一次保存尚未发送完，请稍候。",
     " The previous save is still being sent; please wait."},
    {OwnText::ReadNoAnswer, " 读取参数无应答，模块：", " No answer to the read from module "},
    {OwnText::UnaskedAnswer, " 收到未请求的应答（不计为任何命令的结果），来自：",
     " An answer no command awaits (not taken as any command's outcome), from "},
    {OwnText::UpgradeImageTitle, "选择升级固件（所选的全部模块）", "Firmware image for every selected module"},
    {OwnText::PageOfAnotherModule, " 页面上仍是模块 %1（%2）的参数，不是所选模块的。",
     " The page still holds the parameters of module %1 (%2), not of the selected one."},
    {OwnText::CloudPlaceholder, " 模块没有云参数，请填写后再保存，未发送：",
     " The module sent no cloud parameters: fill in the field before saving; nothing sent: "},
    {OwnText::DemoMode, "演示模式：模拟模块，不连接真实设备。",
     "Demo mode: simulated modules, no real device is reached."},
    {OwnText::DemoTitleMark, " [演示]", " [demo]"},
    {OwnText::DeviceListName, "设备列表", "Device list"},
    {OwnText::ChannelTabsName, "操作方式", "Channel"},
    {OwnText::RowKindXB, "型号：XB", "Model: XB"},
    {OwnText::RowKindXC, "型号：XC", "Model: XC"},
    {OwnText::RowKindXA, "型号：XA", "Model: XA"},
    {OwnText::RowKindNone, "不支持的模块：本程序无法配置它。", "Not supported: this program cannot configure this module."},
    {OwnText::RowOutsideNetworks,
     "该模块的地址不在本机任何网段内。仍可在此读取它的参数并修改它的地址（命令按MAC地址广播）。",
     "This module's address is on none of this PC's networks. It can still be read and its address "
     "changed here: commands are broadcast to its MAC."},
    {OwnText::ResetQuestionTitle, "恢复出厂设置", "Factory reset"},
    {OwnText::ResetQuestionOne, "确定将此模块恢复为出厂设置吗？它的全部参数将被清除。",
     "Restore the factory settings of this module? All its settings will be erased."},
    {OwnText::ResetQuestionMany, "确定将这 %1 个模块恢复为出厂设置吗？它们的全部参数将被清除。",
     "Restore the factory settings of these %1 modules? All their settings will be erased."},
    {OwnText::UrlNotOpened, " 无法打开网址（未找到浏览器？）：", " Could not open the address (no browser?): "},
    {OwnText::UpgradeCancelled, " 升级已取消，未向模块发送固件。", " Upgrade cancelled: no firmware was sent."},
    {OwnText::UpgradeExitCancels, "取消升级：尚未向模块发送任何固件数据。",
     "Cancels the upgrade: nothing has been sent to the module yet."},
    {OwnText::UpgradeExitWhileWriting, "模块正在写入新固件，中途退出可能使模块无法启动；升级结束后可退出。",
     "The module is writing the new firmware; leaving now could leave it unable to start. Exit "
     "is available again when the upgrade ends."},
    {OwnText::ResultsTitle, "批量操作结果", "Results"},
    {OwnText::ResultsProgress, "已完成 %1 / %2", "%1 of %2"},
    {OwnText::ResultsTableName, "各模块的结果", "Results of the modules"},
    {OwnText::ResultsColumnAddress, "IP地址", "Address"},
    {OwnText::ResultsColumnName, "名称", "Name"},
    {OwnText::ResultsColumnMac, "MAC地址", "MAC"},
    {OwnText::ResultsColumnOutcome, "结果", "Outcome"},
    {OwnText::ResultsCancel, "取消", "Cancel"},
    {OwnText::ResultsCopy, "复制", "Copy"},
    {OwnText::ResultsSaveCsv, "保存为CSV…", "Save as CSV…"},
    {OwnText::ResultsRetryFailed, "重试失败的模块", "Retry the failed"},
    {OwnText::ResultsClose, "关闭", "Close"},
    {OwnText::ResultsSaved, "已保存：", "Saved: "},
    {OwnText::ResultsNotSaved, "未能保存 %1：%2", "Could not save %1: %2"},
    {OwnText::ResultsCsvFilter, "CSV文件 (*.csv)", "CSV files (*.csv)"},
    {OwnText::ExportConfigItem, "导出配置…", "Export configuration…"},
    {OwnText::ApplyProfileItem, "应用配置文件…", "Apply profile…"},
    {OwnText::ProfileFileFilter, "配置文件 (*.json);;所有文件 (*)", "Profiles (*.json);;All files (*)"},
    {OwnText::ExportReadFirst, " 没有可导出的模块：请先通过网络读取一个模块的参数。",
     " Nothing to export: read a module over the network first."},
    {OwnText::ExportFieldInvalid, " 参数无效，未导出：", " Invalid value, nothing exported: "},
    {OwnText::Exported, " 模块 %1 的配置已导出到 %2", " Configuration of module %1 exported to %2"},
    {OwnText::ExportFailed, " 配置未能导出到 %1：%2", " The configuration could not be exported to %1: %2"},
    {OwnText::ApplySelectFirst, " 请先在设备列表中选择模块，再应用配置文件。",
     " Select a module in the device list first, then apply a profile."},
    {OwnText::ProfileUnreadable, " 无法读取配置文件 %1：%2", " The profile %1 could not be read: %2"},
    {OwnText::ProfileRefused, " 配置文件 %1 不可用，未发送：%2", " The profile %1 is refused, nothing sent: %2"},
    {OwnText::ProfileNotObject, "内容不是 JSON 对象", "it holds no JSON object"},
    {OwnText::ProfileKindNotText, "\"kind\" 不是文本", "\"kind\" is no text"},
    {OwnText::ProfileKindUnknown, "它是 %1 模块的配置，只能用于 XB 或 XC 模块",
     "it is a profile of an %1 module; only XB and XC profiles can be applied"},
    {OwnText::ApplyTitle, "应用配置文件", "Apply profile"},
    {OwnText::ApplyFile, "配置文件：%1", "Profile: %1"},
    {OwnText::ApplyOneModule, "模块：%1（%2）", "Module: %1 (%2)"},
    {OwnText::ApplyManyModules, "所选的 %1 个模块", "The %1 selected modules"},
    {OwnText::ApplyChangesKnown, "将改变以下参数：", "These fields will change:"},
    {OwnText::ApplyChangesUnknown, "写入前会先读取每个模块；配置文件设置以下参数：",
     "Each module is read just before it is written; the profile sets these fields:"},
    {OwnText::ApplyNothingChanges, "模块已具有配置文件中的全部参数值，没有参数会改变。",
     "The module already holds every value of the profile: no field will change."},
    {OwnText::ApplyKindMismatch, "这是 %1 模块的配置，所选模块是 %2：它将被跳过。",
     "This is a profile of an %1 module and the module is an %2: it will be skipped."},
    {OwnText::ApplyKindMismatchMany, "其中 %1 个模块不是 %2 模块：它们将被跳过。",
     "Modules that are not %2 modules, to be skipped: %1."},
    {OwnText::ApplyColumnField, "参数", "Field"},
    {OwnText::ApplyColumnNow, "模块当前值", "Module now"},
    {OwnText::ApplyColumnProfile, "配置文件的值", "Profile"},
    {OwnText::ApplyChangesName, "将改变的参数", "Fields to change"},
    {OwnText::ApplyWithIdentity, "同时写入地址、MAC、名称和登录名密码", "Also address, MAC, name and login"},
    {OwnText::ApplyIdentityMark, "（地址/MAC/名称/登录）", " (address/MAC/name/login)"},
    {OwnText::ApplyStarted, " 正在将配置文件 %1 写入 %2 个模块…", " Applying the profile %1 to %2 module(s)…"},
    {OwnText::NoInterfaces, " 无法列出本机的网络接口，不能搜索。",
     " This computer's network interfaces cannot be listed: nothing can be searched."},
    {OwnText::UpgradeImageInfoName, "固件信息", "Image size, tag and SHA-256"},
};

constexpr TextTable<Texts> Table("Own");

}  // namespace

QString ownText(OwnText text)
{
    return Table.text(text);
}

TextTableView ownTextTable()
{
    return Table.view();
}

}  // namespace p7
