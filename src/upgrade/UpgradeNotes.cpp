// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpgradeNotes.h"

#include <algorithm>

namespace p7 {

namespace {

QString pick(bool chinese, const char* cn, const char* en)
{
    return QString::fromUtf8(chinese ? cn : en);
}

QString fileKindText(FileKind kind, bool chinese)
{
    switch (kind) {
    case FileKind::Directory: return pick(chinese, "文件夹", "a folder");
    case FileKind::NamedPipe: return pick(chinese, "命名管道", "a named pipe");
    case FileKind::Device: return pick(chinese, "设备文件", "a device");
    case FileKind::Socket: return pick(chinese, "套接字", "a socket");
    case FileKind::Other: break;
    }
    return pick(chinese, "特殊文件", "a special file");
}

}  // namespace

QString tagText(const QByteArray& tag)
{
    const bool printable = !tag.isEmpty() && std::all_of(tag.begin(), tag.end(), [](char c) {
        return c > 0x20 && c < 0x7F;
    });
    return printable ? QString::fromLatin1(tag) : QString::fromLatin1(tag.toHex(' ').toUpper());
}

QString upgradeNoteText(const UpgradeNote& note, bool chinese)
{
    switch (note.kind) {
    case UpgradeNote::Kind::ModuleError:
        return pick(chinese, "模块报告错误 %1：%2，升级中止。", "The module reported error %1: %2; the upgrade stops.")
            .arg(note.code)
            .arg(note.text);
    case UpgradeNote::Kind::TagDiffers:
        return pick(chinese, "模块 %1 的硬件标签为 %2，与固件的标签 %3 不同，不予应答。",
                    "Module %1 asks with hardware tag %2, the image is for %3: not answered.")
            .arg(note.mac, tagText(note.moduleTag), tagText(note.imageTag));
    case UpgradeNote::Kind::OtherModule:
        return pick(chinese, "应答了硬件地址为 %1 的请求（不是目标的MAC地址）。",
                    "Answered a request from hardware address %1 (not the target's MAC).")
            .arg(note.mac);
    case UpgradeNote::Kind::NotARegularFile:
        return pick(chinese, "固件“%1”是%2，不是普通文件，未唤醒模块。",
                    "The image \"%1\" is %2, not a regular file: no module was woken.")
            .arg(note.text, fileKindText(note.fileKind, chinese));
    case UpgradeNote::Kind::QueuedModule:
        return pick(chinese, "未应答硬件地址为 %1 的请求：它是本次队列中的另一个模块，在它自己的升级中应答。",
                    "Did not answer a request from hardware address %1: another module of this queue, "
                    "answered in its own attempt.")
            .arg(note.mac);
    case UpgradeNote::Kind::Unclaimed:
        return pick(chinese, "未应答硬件地址为 %1 的请求：它不是同时升级的任何模块。",
                    "Did not answer a request from hardware address %1: none of the modules upgraded at once.")
            .arg(note.mac);
    }
    return {};
}

QString upgradeReasonText(const UpgradeNote& note, bool chinese)
{
    switch (note.kind) {
    case UpgradeNote::Kind::ModuleError:
        return pick(chinese, "模块错误 %1：%2", "Module error %1: %2").arg(note.code).arg(note.text.left(40));
    case UpgradeNote::Kind::TagDiffers:
        return pick(chinese, "模块标签 %1，固件标签 %2。", "Module tag %1, image tag %2.")
            .arg(tagText(note.moduleTag), tagText(note.imageTag));
    case UpgradeNote::Kind::OtherModule:
        return pick(chinese, "固件已发送给 MAC %1，不是目标模块。", "Image served to MAC %1, not the target.")
            .arg(note.mac);
    case UpgradeNote::Kind::NotARegularFile:
        return pick(chinese, "固件不是普通文件。", "The image is not a regular file.");
    case UpgradeNote::Kind::QueuedModule:
        return pick(chinese, "硬件地址 %1 属于队列中的另一个模块。", "Hardware address %1 is another module of the queue.")
            .arg(note.mac);
    case UpgradeNote::Kind::Unclaimed:
        return pick(chinese, "硬件地址 %1 不属于同时升级的模块。", "Hardware address %1 is none of the modules upgraded at once.")
            .arg(note.mac);
    }
    return {};
}

QString abandonedText(int blocksSent, int blockCount, bool chinese)
{
    return pick(chinese, "在发送 %1 / %2 个数据块后放弃", "abandoned after %1 of %2 blocks").arg(blocksSent).arg(blockCount);
}

}  // namespace p7
