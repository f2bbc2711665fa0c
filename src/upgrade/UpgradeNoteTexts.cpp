// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpgradeNoteTexts.h"

#include "TextTable.h"

namespace p7 {

namespace {

struct Entry {
    UpgradeNoteText id;
    const char* en;
    const char* zh;
};

constexpr Entry Texts[] = {
    {UpgradeNoteText::Folder, "a folder", "文件夹"},
    {UpgradeNoteText::NamedPipe, "a named pipe", "命名管道"},
    {UpgradeNoteText::Device, "a device", "设备文件"},
    {UpgradeNoteText::Socket, "a socket", "套接字"},
    {UpgradeNoteText::SpecialFile, "a special file", "特殊文件"},
    {UpgradeNoteText::ModuleError, "The module reported error %1: %2; the upgrade stops.", "模块报告错误 %1：%2，升级中止。"},
    {UpgradeNoteText::TagMismatch, "Module %1 asks with hardware tag %2, the image is for %3: not answered.",
     "模块 %1 的硬件标签为 %2，与固件的标签 %3 不同，不予应答。"},
    {UpgradeNoteText::AnsweredOther, "Answered a request from hardware address %1 (not the target's MAC).",
     "应答了硬件地址为 %1 的请求（不是目标的MAC地址）。"},
    {UpgradeNoteText::ImageNotFile, "The image \"%1\" is %2, not a regular file: no module was woken.",
     "固件“%1”是%2，不是普通文件，未唤醒模块。"},
    {UpgradeNoteText::QueuedOther,
     "Did not answer a request from hardware address %1: another module of this queue, answered in its own attempt.",
     "未应答硬件地址为 %1 的请求：它是本次队列中的另一个模块，在它自己的升级中应答。"},
    {UpgradeNoteText::Stranger,
     "Did not answer a request from hardware address %1: none of the modules upgraded at once.",
     "未应答硬件地址为 %1 的请求：它不是同时升级的任何模块。"},
    {UpgradeNoteText::ModuleErrorShort, "Module error %1: %2", "模块错误 %1：%2"},
    {UpgradeNoteText::TagMismatchShort, "Module tag %1, image tag %2.", "模块标签 %1，固件标签 %2。"},
    {UpgradeNoteText::AnsweredOtherShort, "Image served to MAC %1, not the target.", "固件已发送给 MAC %1，不是目标模块。"},
    {UpgradeNoteText::ImageNotFileShort, "The image is not a regular file.", "固件不是普通文件。"},
    {UpgradeNoteText::QueuedOtherShort, "Hardware address %1 is another module of the queue.", "硬件地址 %1 属于队列中的另一个模块。"},
    {UpgradeNoteText::StrangerShort, "Hardware address %1 is none of the modules upgraded at once.",
     "硬件地址 %1 不属于同时升级的模块。"},
    {UpgradeNoteText::Abandoned, "abandoned after %1 of %2 blocks", "在发送 %1 / %2 个数据块后放弃"},
};

constexpr TextTable<Texts> Table("UpgradeNote");

}  // namespace

QString upgradeNoteText(UpgradeNoteText id)
{
    return Table.text(id);
}

QString upgradeNoteText(UpgradeNoteText id, bool chinese)
{
    return Table.text(id, chinese);
}

TextTableView upgradeNoteTextTable()
{
    return Table.view();
}

}  // namespace p7
