// SPDX-License-Identifier: GPL-3.0-or-later
#include "OwnTexts.h"

#include "Unit_AppLang.h"

namespace p7 {

namespace {

struct Pair {
    OwnText id;
    const char* cn;
    const char* en;
};

// One row per message, in both languages. The spaces and colons at the ends are part of the text:
// fieldDoesNotConvert in the main window, for one, adds the field's caption directly after the
// colon.
constexpr Pair Texts[] = {
    {OwnText::SettingsNotSaved, " 设置未能保存：", " Settings could not be saved: "},
    {OwnText::SaveNotFromThisModule, " 页面显示的不是所选模块的参数，请先点击该模块读取参数。",
     " The page does not show the selected module's parameters: click the module to read it first."},
    {OwnText::SerialReadFirst, " 请先通过串口读取参数，再保存。",
     " Please read the parameters over the serial port before saving."},
    {OwnText::FieldDoesNotConvert, " 参数无效，未发送：", " Invalid value, nothing sent: "},
    {OwnText::WriteInProgress, " 上一次保存尚未发送完，请稍候。",
     " The previous save is still being sent; please wait."},
    {OwnText::DemoMode, "演示模式：模拟模块，不连接真实设备。",
     "Demo mode: simulated modules, no real device is reached."},
    {OwnText::DemoTitleMark, " [演示]", " [demo]"},
    {OwnText::UpgradeCancelled, " 升级已取消，未向模块发送固件。", " Upgrade cancelled: no firmware was sent."},
    {OwnText::UpgradeExitCancels, "取消升级：尚未向模块发送任何固件数据。",
     "Cancels the upgrade: nothing has been sent to the module yet."},
    {OwnText::UpgradeExitWhileWriting, "模块正在写入新固件，中途退出可能使模块无法启动；升级结束后可退出。",
     "The module is writing the new firmware; leaving now could leave it unable to start. Exit "
     "is available again when the upgrade ends."},
};

}  // namespace

// Searches the table from the top and builds the string anew on each call, in the language current
// at that moment; a string fetched before a language change keeps its old wording.
QString ownText(OwnText text)
{
    const bool chinese = CurrentUiLanguage() == UiLanguage::Chinese;
    for (const Pair& p : Texts)
        if (p.id == text)
            return QString::fromUtf8(chinese ? p.cn : p.en);
    // An id without a row in the table ends here as a null string.
    return {};
}

}  // namespace p7
