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
    {CtlText::NotFound, "Module %1 was not found.", "未找到模块 %1。"},
    {CtlText::NoAnswer, "No answer in time.", "在等待时间内没有应答。"},
    {CtlText::BadMac, "\"%1\" is not a MAC address.", "“%1”不是MAC地址。"},
    {CtlText::Refused, "Refused, nothing was sent: %1", "已拒绝，未发送任何数据：%1"},
    {CtlText::VerifyOk, "Verified: the module holds what was written.", "校验通过：模块中的参数与写入的一致。"},
    {CtlText::VerifyFailed, "Verify failed: the module holds other values for %1.",
     "校验失败：模块中以下参数与写入的不一致：%1。"},
    {CtlText::CannotRead, "Cannot read %1: %2", "无法读取 %1：%2"},
    {CtlText::CannotWrite, "Cannot write %1: %2", "无法写入 %1：%2"},
    {CtlText::NoLocalAddress, "This computer has no IPv4 address to search from.",
     "本机没有可用于搜索的IPv4地址。"},
    {CtlText::NotSupported, "This module (%1) cannot be configured this way.", "该模块（%1）不支持此操作。"},
    {CtlText::WrongModel, "Asked for %1, but the module answered as %2.", "要求读取 %1，但模块的应答属于 %2。"},
    {CtlText::ConfigDir, "No folder for the settings: %1", "没有可用的配置文件夹：%1"},
    {CtlText::NoSuchField, "no such field", "没有这个参数"},
    {CtlText::NotFieldValue, "\"%1\" is not FIELD=VALUE", "“%1”不是 参数=值 的形式"},
    {CtlText::NotANumber, "\"%1\" is not a whole number from %2 to %3", "“%1”不是%2到%3之间的整数"},
    {CtlText::NotAnAddress, "\"%1\" is not an IPv4 address", "“%1”不是IPv4地址"},
    {CtlText::NotAMac, "\"%1\" is not a MAC address", "“%1”不是MAC地址"},
    {CtlText::NotStorable, "\"%1\" has characters the module cannot store", "“%1”含有模块无法保存的字符"},
    {CtlText::TooLong, "\"%1\" is longer than %2 bytes", "“%1”超过%2个字节"},
    {CtlText::NoZeroByte, "a text cannot hold a zero byte", "文本中不能含有零字节"},
    {CtlText::NotAParity, "\"%1\" is not one of NONE, ODD, EVEN, MARK, SPACE", "“%1”不是 NONE、ODD、EVEN、MARK、SPACE 之一"},
    {CtlText::NotOneOf, "\"%1\" is not one of %2", "“%1”不是 %2 之一"},
    {CtlText::DoesNotFit, "the value does not fit the module's field", "该值不符合模块参数的格式"},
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
