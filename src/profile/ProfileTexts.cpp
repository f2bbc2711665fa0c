// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProfileTexts.h"

#include "TextTable.h"
#include "Unit_AppLang.h"

namespace p7::profile {

namespace {

// Turns a message id into its English or Chinese sentence. profileText asks for the interface
// language at each call and searches the constant table for the id, so a change of language shows
// in the next message. Placeholders such as %1 come back unfilled, and the caller puts its values
// in with arg. langText takes a key of the language table instead and returns that table's text.
// Neither function keeps state of its own.
struct Entry {
    ProfileText id;
    const char* en;
    const char* zh;
};

constexpr Entry Texts[] = {
    {ProfileText::NoSuchField, "no such field; \"p7ctl fields\" lists them",
     "没有这个参数；“p7ctl fields”列出全部参数"},
    {ProfileText::NoSuchGroup, "not a group of a profile (base, port, cloud)",
     "不是参数文件中的分组（base、port、cloud）"},
    {ProfileText::NotANumber, "\"%1\" is not a whole decimal number from %2 to %3",
     "“%1”不是%2到%3之间的十进制整数"},
    {ProfileText::NotAnAddress, "\"%1\" is not an IPv4 address of four parts",
     "“%1”不是四段式IPv4地址"},
    {ProfileText::NotAMac, "\"%1\" is not a MAC address",
     "“%1”不是MAC地址"},
    {ProfileText::GroupMac, "\"%1\" is a multicast or broadcast address; a module answers only under a unicast MAC (or FF FF FF FF FF FF for its own)",
     "“%1”是组播或广播地址；模块只能使用单播MAC（或以FF FF FF FF FF FF表示使用自身MAC）"},
    {ProfileText::NotStorable, "\"%1\" has characters the module cannot store",
     "“%1”含有模块无法保存的字符"},
    {ProfileText::TooLong, "\"%1\" is longer than %2 bytes",
     "“%1”超过%2个字节"},
    {ProfileText::ControlCharacters, "control characters (tabs, line breaks, escape sequences) cannot be stored",
     "不能保存控制字符（制表符、换行、转义序列）"},
    {ProfileText::ExpectedObject, "expected an object",
     "应为对象"},
    {ProfileText::ExpectedWholeNumber, "expected a whole number",
     "应为整数"},
    {ProfileText::ExpectedNumberOrText, "expected a number or a text",
     "应为数字或文本"},
    {ProfileText::NotOneOf, "\"%1\" is not one of %2",
     "“%1”不是 %2 之一"},
    {ProfileText::DoesNotFit, "the value does not fit the module's field",
     "该值不符合模块参数的格式"},
    {ProfileText::XcIdType, "on an XC module this byte is the ID type, 0 to 3; the module holds %1",
     "XC模块的该字节为ID类型（0~3）；模块中的值为%1"},
    {ProfileText::NeedsCloudOption, "the cloud settings are written only with --cloud",
     "云参数只在使用 --cloud 时写入"},
    {ProfileText::NoCloudOnXc, "an XC module has no cloud settings",
     "XC模块没有云参数"},
    {ProfileText::CloudEnableOnXc, "an XC module keeps its cloud bit; it cannot be written",
     "XC模块保留其云开关，不能写入"},
    {ProfileText::NoCloudOnSerial, "the serial line carries no cloud settings",
     "串口不传输云参数"},
    {ProfileText::CloudNotRead, "the module sent no cloud settings: name both CloudId and CloudPswd to write them",
     "模块未发送云参数：写入时须同时给出 CloudId 和 CloudPswd"},
    {ProfileText::ModbusNeedsTcp, "only the work modes TCP Client (1) and TCP Server (3) use it; the work mode is %1",
     "只有工作模式 TCP Client（1）和 TCP Server（3）使用它；当前工作模式为%1"},
    {ProfileText::ProfileKind, "%1 is a profile of an %2 module; this module is %3",
     "%1 是 %2 模块的参数文件；该模块为 %3"},
    {ProfileText::LoginSpace, "a login cannot hold a space: every command drops the spaces of the login it carries, "
                              "so the module would refuse every later command, a factory reset included",
     "登录信息不能含空格：每条命令都会去掉所带登录信息中的空格，此后模块将拒绝所有命令，包括恢复出厂设置"},
    {ProfileText::LoneSurrogate, "holds half of a character (a lone UTF-16 surrogate), which no module can store",
     "含有不完整的字符（孤立的UTF-16代理项），模块无法保存"},
    {ProfileText::ProfileTooLarge, "larger than %1 bytes, the most a profile may have",
     "超过参数文件的上限 %1 字节"},
    {ProfileText::GivenTwice, "\"%1\" is given twice",
     "“%1”出现了两次"},
    {ProfileText::NamesNoField, "it names no field to write",
     "其中没有要写入的参数"},
    {ProfileText::OnlyMaskedSecrets, "it names only secrets masked as ******, which leave each module its own: "
                                     "nothing to write",
     "其中只有以 ****** 隐藏的密码，各模块保留自己的值：没有要写入的参数"},
    {ProfileText::OnlyIdentity, "it names only fields each module keeps unless they are asked for (%1): "
                                "nothing else to write",
     "其中只有各模块默认保留的参数（%1）：没有其他要写入的参数"},
};

constexpr p7::TextTable<Texts> Table("Profile");

}  // namespace

QString profileText(ProfileText id)
{
    return Table.text(id);
}

p7::TextTableView profileTextTable()
{
    return Table.view();
}

QString langText(const char* key)
{
    // Only white space at the two ends goes; line breaks inside the text stay.
    return QString::fromStdString(p7::GetLangText(key)).trimmed();
}

}  // namespace p7::profile
