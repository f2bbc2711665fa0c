// SPDX-License-Identifier: GPL-3.0-or-later
// What an upgrade attempt notices that the user should read: a module's error, a request the
// engine does not answer and why, a request it answers from another hardware address, an image
// that is not a plain file. The engine reports these as data; the one text of each, in either
// language, is here, so the upgrade window and p7ctl say the same thing.
#pragma once

#include <QByteArray>
#include <QString>

namespace p7 {

// What a path names when it is not a regular file.
enum class FileKind { Directory, NamedPipe, Device, Socket, Other };

struct UpgradeNote {
    enum class Kind {
        ModuleError,      // the module sent a TFTP ERROR: code, text
        TagDiffers,       // a request with another hardware tag that reports no mismatch: mac, tags
        OtherModule,      // a request from another hardware address than the target's, answered: mac
        NotARegularFile,  // the image path: text, fileKind
        QueuedModule,     // a request from another module of the same queue, not answered: mac
        Unclaimed,        // with several upgrades at once, a request from none of their modules: mac
    };
    Kind kind = Kind::ModuleError;
    QString mac;            // as the device list shows it: "02 00 4C 11 22 33"
    QByteArray moduleTag;   // the 4 bytes of the request
    QByteArray imageTag;    // the first 4 bytes of the image
    int code = 0;           // the module's error code
    QString text;           // the module's error text, or the image path
    FileKind fileKind = FileKind::Other;

    bool operator==(const UpgradeNote&) const = default;
};

// The log line: everything the note holds, as a sentence.
QString upgradeNoteText(const UpgradeNote& note, bool chinese);
// The same, short enough to follow a verdict on its status line.
QString upgradeReasonText(const UpgradeNote& note, bool chinese);

// How far an attempt given up mid-transfer got: "abandoned after 3 of 10 blocks".
QString abandonedText(int blocksSent, int blockCount, bool chinese);

// "XC01" when the tag is printable ASCII, else its bytes in hex ("12 34 56 78").
QString tagText(const QByteArray& tag);

}  // namespace p7
