// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpgradeImage.h"

#include "ImageFile.h"
#include "UpgradePackets.h"

#include <QCryptographicHash>
#include <QFile>

namespace p7 {

namespace {

// Turns a file path into either a complete in-memory image or an explanation of why there is none.
// Loading runs its checks in order of cost: file type, opening, size limits, reading, then digest
// and block count; the first failure returns. Refusals travel as plain error text, except a path
// that is not a regular file, which travels as a note so it can be worded in either language. The
// text functions at the end turn that result into one line for display.
ImageLoad refused(const QString& error)
{
    ImageLoad load;
    load.error = error;
    return load;
}

}  // namespace

int UpgradeImage::blockCount() const
{
    const qint64 payload = size - static_cast<qint64>(upgrade::ImageStart);
    // The +1 is the short block that ends a transfer, so an exact multiple gets an empty final
    // block: 1000 bytes of firmware give 1 + 1 = 2 blocks, 1024 give 2 + 1 = 3. A default image
    // has size 0, and its negative payload counts as no blocks.
    return payload < 0 ? 0 : static_cast<int>(payload / static_cast<qint64>(upgrade::BlockSize) + 1);
}

ImageLoad loadUpgradeImage(const QString& path)
{
    QFile file;
    const ImageOpenResult opened = openRegularFile(file, path);
    if (opened.notRegular) {
        UpgradeNote note;
        note.kind = UpgradeNote::Kind::NotARegularFile;
        note.text = path;
        note.fileKind = *opened.notRegular;
        ImageLoad load;
        load.note = note;
        return load;
    }
    if (!opened.opened)
        return refused(QStringLiteral("cannot open the image file \"%1\": %2").arg(path, opened.error));

    const qint64 size = file.size();
    // A file of exactly the limit passes here and is left to the block-number check below.
    if (size > MaxImageBytes)
        return refused(QStringLiteral("the image file \"%1\" is %2 bytes, more than the %3 MiB an image may be")
                           .arg(path)
                           .arg(size)
                           .arg(MaxImageBytes / (1024 * 1024)));
    // A file with nothing after its tag would "succeed" by sending the module an empty image.
    if (size <= static_cast<qint64>(upgrade::ImageTagLen))
        return refused(QStringLiteral("the image file \"%1\" holds no firmware after its %2-byte hardware tag")
                           .arg(path)
                           .arg(upgrade::ImageTagLen));
    // One byte more than it holds: a file that grows while it is read is not the one measured.
    const QByteArray bytes = file.read(size + 1);
    if (bytes.size() != size) {
        // Growth is tested first because such a read can finish without an error: for a file
        // measured at 5004 bytes, 5005 come back.
        const QString why = bytes.size() > size ? QStringLiteral("it grew while it was read")
                            : file.error() != QFileDevice::NoError
                                ? file.errorString()
                                : QStringLiteral("only %1 of its %2 bytes could be read").arg(bytes.size()).arg(size);
        return refused(QStringLiteral("cannot read the image file \"%1\" whole: %2").arg(path, why));
    }

    // The fields are filled before the last check because blockCount() works from size.
    UpgradeImage image;
    image.path = path;
    image.bytes = bytes;
    image.size = size;
    image.tag = bytes.left(upgrade::ImageTagLen);
    image.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    // Every full block and the final, shorter one need a number of 16 bits.
    if (image.blockCount() > upgrade::MaxBlockNumber)
        return refused(QStringLiteral("the image file \"%1\" is too large: %2 blocks of %3 bytes, at most %4")
                           .arg(path)
                           .arg(image.blockCount())
                           .arg(upgrade::BlockSize)
                           .arg(upgrade::MaxBlockNumber));
    ImageLoad load;
    load.image = std::move(image);
    return load;
}

QString imageIdentityText(const UpgradeImage& image, bool chinese)
{
    // Tag and digest go in through one arg() call, which substitutes both in a single pass. A
    // printable tag such as "%3AB" therefore stays as it is instead of taking the digest.
    return (chinese ? QString::fromUtf8("%1 字节，硬件标签 %2，SHA-256 %3")
                    : QStringLiteral("%1 bytes, hardware tag %2, SHA-256 %3"))
        .arg(image.size)
        .arg(tagText(image.tag), image.sha256Hex());
}

QString imageLoadText(const ImageLoad& load, bool chinese)
{
    if (load.image)
        return imageIdentityText(*load.image, chinese);
    if (load.note)
        return upgradeNoteText(*load.note, chinese);
    // This cause has one wording only, so the language flag has no effect on it.
    return load.error;
}

}  // namespace p7
