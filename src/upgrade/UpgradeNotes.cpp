// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpgradeNotes.h"

#include "UpgradeNoteTexts.h"

#include <algorithm>

namespace p7 {

namespace {

QString fileKindText(FileKind kind, bool chinese)
{
    switch (kind) {
    case FileKind::Directory: return upgradeNoteText(UpgradeNoteText::Folder, chinese);
    case FileKind::NamedPipe: return upgradeNoteText(UpgradeNoteText::NamedPipe, chinese);
    case FileKind::Device: return upgradeNoteText(UpgradeNoteText::Device, chinese);
    case FileKind::Socket: return upgradeNoteText(UpgradeNoteText::Socket, chinese);
    case FileKind::Other: break;
    }
    return upgradeNoteText(UpgradeNoteText::SpecialFile, chinese);
}

}  // namespace

QString tagText(const QByteArray& tag)
{
    // The emptiness test is needed because all_of is true for an empty range. The range is 0x21 to
    // 0x7E, so a space counts as unprintable and "AB C" shows as "41 42 20 43". Bytes from 0x80 up
    // fail whether char is signed or not.
    const bool printable = !tag.isEmpty() && std::all_of(tag.begin(), tag.end(), [](char c) {
        return c > 0x20 && c < 0x7F;
    });
    return printable ? QString::fromLatin1(tag) : QString::fromLatin1(tag.toHex(' ').toUpper());
}

QString upgradeNoteText(const UpgradeNote& note, bool chinese)
{
    switch (note.kind) {
    case UpgradeNote::Kind::ModuleError:
        return upgradeNoteText(UpgradeNoteText::ModuleError, chinese).arg(note.code).arg(note.text);
    case UpgradeNote::Kind::TagDiffers:
        return upgradeNoteText(UpgradeNoteText::TagMismatch, chinese)
            .arg(note.mac, tagText(note.moduleTag), tagText(note.imageTag));
    case UpgradeNote::Kind::OtherModule:
        return upgradeNoteText(UpgradeNoteText::AnsweredOther, chinese).arg(note.mac);
    case UpgradeNote::Kind::NotARegularFile:
        return upgradeNoteText(UpgradeNoteText::ImageNotFile, chinese)
            .arg(note.text, fileKindText(note.fileKind, chinese));
    case UpgradeNote::Kind::QueuedModule:
        return upgradeNoteText(UpgradeNoteText::QueuedOther, chinese).arg(note.mac);
    case UpgradeNote::Kind::Unclaimed:
        return upgradeNoteText(UpgradeNoteText::Stranger, chinese).arg(note.mac);
    }
    return {};
}

QString upgradeReasonText(const UpgradeNote& note, bool chinese)
{
    switch (note.kind) {
    case UpgradeNote::Kind::ModuleError:
        return upgradeNoteText(UpgradeNoteText::ModuleErrorShort, chinese).arg(note.code).arg(note.text.left(40));
    case UpgradeNote::Kind::TagDiffers:
        return upgradeNoteText(UpgradeNoteText::TagMismatchShort, chinese)
            .arg(tagText(note.moduleTag), tagText(note.imageTag));
    case UpgradeNote::Kind::OtherModule:
        return upgradeNoteText(UpgradeNoteText::AnsweredOtherShort, chinese).arg(note.mac);
    case UpgradeNote::Kind::NotARegularFile:
        return upgradeNoteText(UpgradeNoteText::ImageNotFileShort, chinese);
    case UpgradeNote::Kind::QueuedModule:
        return upgradeNoteText(UpgradeNoteText::QueuedOtherShort, chinese).arg(note.mac);
    case UpgradeNote::Kind::Unclaimed:
        return upgradeNoteText(UpgradeNoteText::StrangerShort, chinese).arg(note.mac);
    }
    return {};
}

QString abandonedText(int blocksSent, int blockCount, bool chinese)
{
    return upgradeNoteText(UpgradeNoteText::Abandoned, chinese).arg(blocksSent).arg(blockCount);
}

}  // namespace p7
