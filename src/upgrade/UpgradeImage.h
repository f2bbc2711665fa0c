// SPDX-License-Identifier: GPL-3.0-or-later
// A firmware image as an attempt serves it: read whole into memory before the module is woken,
// so that what goes out is exactly what was checked and shown, whatever happens to the file
// meanwhile. A queue reads it once for all its modules (the bytes are shared, not copied).
#pragma once

#include "UpgradeNotes.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace p7 {

// Larger files are refused before they are read: no real module's flash holds more.
inline constexpr qint64 MaxImageBytes = 32 * 1024 * 1024;

struct UpgradeImage {
    QString path;
    QByteArray bytes;    // the whole file: the 4-byte hardware tag, then the firmware
    qint64 size = 0;     // of the file, tag included
    QByteArray tag;      // its first 4 bytes
    QByteArray sha256;   // of the whole file, 32 bytes

    QString sha256Hex() const { return QString::fromLatin1(sha256.toHex()); }
    // Data blocks of 512 bytes the firmware takes, the final shorter one included.
    int blockCount() const;
};

// An image, or why there is none: the untranslated cause with the path, and a note for a path
// that names no regular file.
struct ImageLoad {
    std::optional<UpgradeImage> image;
    QString error;
    std::optional<UpgradeNote> note;

    bool ok() const { return image.has_value(); }
};

// Reads and checks path without starting anything: a regular file, at most MaxImageBytes, read
// whole, with firmware after its tag, in blocks that can be numbered.
ImageLoad loadUpgradeImage(const QString& path);

// "5004 bytes, hardware tag 12 34 56 78, SHA-256 …": what identifies the image to the user.
QString imageIdentityText(const UpgradeImage& image, bool chinese);
// The identity, or why the file cannot be served.
QString imageLoadText(const ImageLoad& load, bool chinese);

}  // namespace p7
