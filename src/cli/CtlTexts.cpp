// SPDX-License-Identifier: GPL-3.0-or-later
#include "CtlTexts.h"

#include "Unit_AppLang.h"

namespace p7ctl {

namespace {

// Holds messages in English and Chinese side by side and hands one out by its id, in the language
// that is current at the call. ctlText walks the constant table Texts from the top and turns the
// chosen literal into a QString; the caller then fills the numbered places with arg(). Nothing is
// cached, so a change of language takes effect with the next call, while a QString already handed
// out keeps its language. The language therefore has to be set before the first message is asked
// for.
struct Entry {
    // The key of the lookup. Rows are found by comparing it, not by position, so the table need
    // not follow the order of the enum: BadLang is the last row here but stands right after
    // BadWait there. If an id had two rows, the upper one would be used.
    CtlText id;
    // May hold places %1 to %3, whose meaning is fixed by the comment beside the id in the enum.
    // The caller passes the same arguments whatever the language, so both texts of a row must give
    // each number the same meaning.
    const char* en;
    // The order of the places may differ from the English one, because arg() goes by number.
    // PartlyAcked with 3 and 5 reads "3 of 5 frames" in English, while the Chinese sentence names
    // the 5 first and then the 3.
    const char* zh;
};

// A new message needs an id in the enum and a row here; the compiler does not report an id that
// has no row. A text without places, such as NoAnswer, must be used without arg(), which would
// only log a warning and change nothing. Where a row has several places, arg(a, b) fills them in
// one pass; with arg(a).arg(b), a "%2" inside the first value would be taken for a place by the
// second call. Refused takes a whole reason as its %1, which should already be in the same
// language.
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
    {CtlText::NotFieldValue, "\"%1\" is not FIELD=VALUE",
     "“%1”不是 参数=值 的形式"},
    {CtlText::NotAParity, "\"%1\" is not one of NONE, ODD, EVEN, MARK, SPACE",
     "“%1”不是 NONE、ODD、EVEN、MARK、SPACE 之一"},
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
    {CtlText::UpgradePairs, "upgrade: give as many --ip as --mac, one pair per module",
     "upgrade：--ip 与 --mac 的个数必须相同（每个模块一对）"},
    {CtlText::BadUpgradeMac, "--mac \"%1\" is not a MAC address",
     "--mac “%1”不是MAC地址"},
    {CtlText::BadUpgradeIp, "--ip \"%1\" is not an IPv4 address of four parts",
     "--ip “%1”不是四段式IPv4地址"},
    {CtlText::UpgradeCancelled, "Upgrade cancelled: no firmware was sent to the module.",
     "升级已取消：未向模块发送任何固件数据。"},
    {CtlText::UpgradePressAgain,
     "The module is writing the firmware now: press Ctrl+C again to abandon a module mid-transfer.",
     "模块正在写入固件：再按一次 Ctrl+C 将在传输中途放弃该模块。"},
    {CtlText::UpgradeAbandoned,
     "Upgrade abandoned mid-transfer: the module may not start until it is upgraded again.",
     "升级在传输中途被放弃：模块在重新升级之前可能无法启动。"},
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
    {CtlText::MacsOrAll, "Name the modules by their MAC addresses or give --all, not both.",
     "请用 MAC 地址指定模块，或者给出 --all，二者不能同时使用。"},
    {CtlText::VerifyOneModule, "--verify works with one module at a time.",
     "--verify 一次只能用于一个模块。"},
    {CtlText::OutcomeDone, "done", "完成"},
    {CtlText::OutcomeLoginRejected, "login rejected", "登录被拒绝"},
    {CtlText::OutcomeModuleError, "module error", "模块错误"},
    {CtlText::OutcomeNoAnswer, "no answer", "无应答"},
    {CtlText::OutcomeSkipped, "skipped", "已跳过"},
    {CtlText::OutcomeNotFound, "not found", "未找到"},
    {CtlText::OutcomeCancelled, "cancelled", "已取消"},
    {CtlText::OutcomeOtherAddress, "answered from another address", "从另一个地址应答"},
    {CtlText::OutcomeUnsure, "outcome unknown", "结果无法确定"},
    {CtlText::SameMacTwice, "Modules at %2 answer under one MAC, %1: a command to that MAC reaches all of them.",
     "%2 上的多个模块使用同一个MAC %1：发往该MAC的命令会到达所有这些模块。"},
    {CtlText::NoneAnswered, "No module answered the search: nothing was done.",
     "没有模块应答搜索：未执行任何操作。"},
    {CtlText::BadLang, "--lang: \"%1\" is neither en nor zh",
     "--lang：“%1”既不是 en 也不是 zh"},
};

}  // namespace

// Returns the text with its places still unfilled. It has no side effects and reports no error, so
// it can be used inside a larger expression, as splitAssignments does when it puts one message
// into another.
QString ctlText(CtlText id)
{
    // Asked anew on each call, so the library's language setting decides and no second copy of it
    // has to be kept in step. Any language other than Chinese gets the English text.
    const bool chinese = p7::CurrentUiLanguage() == p7::UiLanguage::Chinese;
    for (const Entry& e : Texts)
        if (e.id == id)
            return QString::fromUtf8(chinese ? e.zh : e.en);
    // Reached for an id that has no row: the caller gets a null QString, and a line made from it
    // alone prints empty.
    return {};
}

}  // namespace p7ctl
