// SPDX-License-Identifier: GPL-3.0-or-later
#include "CtlTexts.h"

#include "Unit_AppLang.h"

namespace p7ctl {

namespace {

struct Entry {
    CtlText id;
    const char* en;
    const char* zh;
};

const Entry Texts[] = {
    {CtlText::NotFound, "Module %1 was not found.",
     "未找到模块 %1。"},
    {CtlText::NoAnswer, "No answer in time.",
     "在等待时间内没有应答。"},
    {CtlText::BadMac, "\"%1\" is not a MAC address.",
     "“%1”不是MAC地址。"},
    {CtlText::Refused, "Refused, nothing was sent: %1",
     "已拒绝，未发送任何数据：%1"},
    {CtlText::VerifyFailed, "Verify failed: the module holds other values for %1.",
     "校验失败：模块中以下参数与要求的不一致：%1。"},
    {CtlText::CannotRead, "Cannot read %1: %2",
     "无法读取 %1：%2"},
    {CtlText::CannotWrite, "Cannot write %1: %2",
     "无法写入 %1：%2"},
    {CtlText::NoLocalAddress, "This computer has no IPv4 address to search from.",
     "本机没有可用于搜索的IPv4地址。"},
    {CtlText::WrongModel, "Asked for %1, but the module answered as %2.",
     "要求读取 %1，但模块的应答属于 %2。"},
    {CtlText::NoSuchField, "no such field; \"p7ctl fields\" lists them",
     "没有这个参数；“p7ctl fields”列出全部参数"},
    {CtlText::NoSuchGroup, "not a group of a profile (base, port, cloud)",
     "不是参数文件中的分组（base、port、cloud）"},
    {CtlText::NotFieldValue, "\"%1\" is not FIELD=VALUE",
     "“%1”不是 参数=值 的形式"},
    {CtlText::NotANumber, "\"%1\" is not a whole decimal number from %2 to %3",
     "“%1”不是%2到%3之间的十进制整数"},
    {CtlText::NotAnAddress, "\"%1\" is not an IPv4 address of four parts",
     "“%1”不是四段式IPv4地址"},
    {CtlText::NotAMac, "\"%1\" is not a MAC address",
     "“%1”不是MAC地址"},
    {CtlText::GroupMac, "\"%1\" is a multicast or broadcast address; a module answers only under a unicast MAC (or FF FF FF FF FF FF for its own)",
     "“%1”是组播或广播地址；模块只能使用单播MAC（或以FF FF FF FF FF FF表示使用自身MAC）"},
    {CtlText::NotStorable, "\"%1\" has characters the module cannot store",
     "“%1”含有模块无法保存的字符"},
    {CtlText::TooLong, "\"%1\" is longer than %2 bytes",
     "“%1”超过%2个字节"},
    {CtlText::ControlCharacters, "control characters (tabs, line breaks, escape sequences) cannot be stored",
     "不能保存控制字符（制表符、换行、转义序列）"},
    {CtlText::ExpectedObject, "expected an object",
     "应为对象"},
    {CtlText::ExpectedWholeNumber, "expected a whole number",
     "应为整数"},
    {CtlText::ExpectedNumberOrText, "expected a number or a text",
     "应为数字或文本"},
    {CtlText::NotAParity, "\"%1\" is not one of NONE, ODD, EVEN, MARK, SPACE",
     "“%1”不是 NONE、ODD、EVEN、MARK、SPACE 之一"},
    {CtlText::NotOneOf, "\"%1\" is not one of %2",
     "“%1”不是 %2 之一"},
    {CtlText::DoesNotFit, "the value does not fit the module's field",
     "该值不符合模块参数的格式"},
    {CtlText::XcIdType, "on an XC module this byte is the ID type, 0 to 3; the module holds %1",
     "XC模块的该字节为ID类型（0~3）；模块中的值为%1"},
    {CtlText::NeedsCloudOption, "the cloud settings are written only with --cloud",
     "云参数只在使用 --cloud 时写入"},
    {CtlText::NoCloudOnXc, "an XC module has no cloud settings",
     "XC模块没有云参数"},
    {CtlText::CloudEnableOnXc, "an XC module keeps its cloud bit; it cannot be written",
     "XC模块保留其云开关，不能写入"},
    {CtlText::NoCloudOnSerial, "the serial line carries no cloud settings",
     "串口不传输云参数"},
    {CtlText::CloudNotRead, "the module sent no cloud settings: name both CloudId and CloudPswd to write them",
     "模块未发送云参数：写入时须同时给出 CloudId 和 CloudPswd"},
    {CtlText::ModbusNeedsTcp, "only the work modes TCP Client (1) and TCP Server (3) use it; the work mode is %1",
     "只有工作模式 TCP Client（1）和 TCP Server（3）使用它；当前工作模式为%1"},
    {CtlText::NotXaField, "%1: not a field of an XA or XC module on the serial line; \"p7ctl fields\" lists them",
     "%1：不是串口上XA或XC模块的参数；“p7ctl fields”列出全部参数"},
    {CtlText::DroppedReply, "A parameter reply came from %1 with UserMAC %2, not %3, and was not taken as this module's. A module answers under its UserMAC once it has restarted: restart it, or use that MAC.",
     "%1 发来的参数应答中 UserMAC 为 %2，不是 %3，因此未被采用。模块重启后以其 UserMAC 应答：请重启模块，或使用该MAC。"},
    {CtlText::Written, "Written to %1: %2.",
     "已写入 %1：%2。"},
    {CtlText::WrittenVerified, "Written to %1 and verified: %2.",
     "已写入 %1 并校验：%2。"},
    {CtlText::Exported, "Saved the parameters of %1 to %2.",
     "已将 %1 的参数保存到 %2。"},
    {CtlText::Restarted, "%1 acknowledged the restart.",
     "%1 已确认重启。"},
    {CtlText::ResetDone, "%1 acknowledged the factory reset.",
     "%1 已确认恢复出厂设置。"},
    {CtlText::SerialWritten, "Written over the serial line and acknowledged: %1.",
     "已通过串口写入并得到确认：%1。"},
    {CtlText::NoSuchPort, "%1: no such port",
     "%1：没有这个串口"},
    {CtlText::PortHeld, "%1: the port is in use by another program",
     "%1：该串口正被其他程序使用"},
    {CtlText::PortDenied, "%1: permission denied (%2)",
     "%1：没有权限（%2）"},
    {CtlText::PortOpenFailed, "%1: cannot open the port (%2)",
     "%1：无法打开串口（%2）"},
    {CtlText::ReplyInPieces, "The module's reply came in %1 pieces (%2 bytes) with pauses between them and could not be read as one reply; check the line and try again.",
     "模块的应答分成%1段（%2字节）且中间有停顿，无法作为一个应答读取；请检查线路后重试。"},
    {CtlText::DoubledAck, "The module applied the write but acknowledged it with %1 instead of a single 4B; check the line.",
     "模块已执行写入，但应答为%1而不是单个4B；请检查线路。"},
    {CtlText::PartlyAcked, "The module acknowledged %1 of %2 frames: the write may be incomplete; read the module back.",
     "模块只确认了%2帧中的%1帧：写入可能不完整，请重新读取模块。"},
    {CtlText::UnexpectedAnswer, "The module answered with something unexpected: %1.",
     "模块返回了意外的数据：%1。"},
    {CtlText::FramesNotSent, "The serial port did not take every frame; the write may be incomplete.",
     "串口未能发送全部数据帧，写入可能不完整。"},
    {CtlText::ProfileMalformed, "%1 is not a JSON profile: %2",
     "%1 不是JSON参数文件：%2"},
    {CtlText::ProfileKind, "%1 is a profile of an %2 module; this module is %3",
     "%1 是 %2 模块的参数文件；该模块为 %3"},
    {CtlText::UnknownCommand, "unknown command \"%1\"",
     "未知命令“%1”"},
    {CtlText::ExtraArgument, "unexpected argument \"%1\"; see --help",
     "多余的参数“%1”；请参阅 --help"},
    {CtlText::MissingArguments, "missing arguments; see --help",
     "缺少参数；请参阅 --help"},
    {CtlText::LoginTooLong, "%1: longer than the %2 bytes a module login holds",
     "%1：超过模块登录名/密码的%2个字节"},
    {CtlText::LoginSpaces, "%1: a module login cannot hold spaces (they would be dropped on the way)",
     "%1：模块登录名/密码不能含空格（传输时会被删除）"},
    {CtlText::LoginNotStorable, "%1: characters a module cannot store",
     "%1：含有模块无法保存的字符"},
    {CtlText::LocalIpNotLocal, "--local-ip %1 is not an address of this computer",
     "--local-ip %1 不是本机的地址"},
    {CtlText::LocalIpOtherSegment, "--local-ip %1 is not on the segment of --ip %2",
     "--local-ip %1 与 --ip %2 不在同一网段"},
    {CtlText::UpgradeNeeds, "upgrade: --ip IP, --mac MAC and --file FILE are needed",
     "upgrade：需要 --ip IP、--mac MAC 和 --file FILE"},
    {CtlText::BadUpgradeMac, "--mac \"%1\" is not a MAC address",
     "--mac “%1”不是MAC地址"},
    {CtlText::BadUpgradeIp, "--ip \"%1\" is not an IPv4 address of four parts",
     "--ip “%1”不是四段式IPv4地址"},
    {CtlText::StdoutFailed, "Cannot write standard output: %1",
     "无法写入标准输出：%1"},
    {CtlText::NoModules, "No module answered.",
     "没有模块应答。"},
    {CtlText::SerialNeeds, "serial: --port PORT and --model XA|XB|XC are needed",
     "serial：需要 --port PORT 和 --model XA|XB|XC"},
    {CtlText::NameAField, "name at least one FIELD=VALUE",
     "请至少给出一个 参数=值"},
    {CtlText::BadWait, "--wait: \"%1\" is not a whole decimal number of milliseconds",
     "--wait：“%1”不是以毫秒计的十进制整数"},
    {CtlText::NoDemo,
     "No demo is running: start one with \"p7config --demo\" (or \"bash scripts/run.sh --demo\" in the source folder).",
     "没有正在运行的演示：请用“p7config --demo”（或在源代码目录中用“bash scripts/run.sh --demo”）启动。"},
    {CtlText::DemoUnusable, "The demo's description cannot be used: %1",
     "演示的说明文件无法使用：%1"},
    {CtlText::BadLang, "--lang: \"%1\" is neither en nor zh",
     "--lang：“%1”既不是 en 也不是 zh"},
};

}  // namespace

QString ctlText(CtlText id)
{
    const bool chinese = p7::CurrentUiLanguage() == p7::UiLanguage::Chinese;
    for (const Entry& e : Texts)
        if (e.id == id)
            return QString::fromUtf8(chinese ? e.zh : e.en);
    return {};
}

QString langText(const char* key)
{
    return QString::fromStdString(p7::GetLangText(key)).trimmed();
}

}  // namespace p7ctl
