// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageFile.h"

#include "PathKind.h"

namespace p7 {

namespace {

FileKind kindOf(PathKind kind)
{
    switch (kind) {
    case PathKind::Directory: return FileKind::Directory;
    case PathKind::Fifo: return FileKind::NamedPipe;
    case PathKind::CharacterDevice:
    case PathKind::BlockDevice: return FileKind::Device;
    case PathKind::Socket: return FileKind::Socket;
    default: return FileKind::Other;
    }
}

}  // namespace

ImageOpenResult openRegularFile(QFile& file, const QString& path)
{
    // The one rule of every file the program reads (PathKind.h), in the upgrade's own terms.
    const ReadOpening opening = OpenForReading(file, path);
    if (opening.opened)
        return {true, std::nullopt, {}};
    if (opening.kind == PathKind::NotThere)
        return {false, std::nullopt, opening.error};
    return {false, kindOf(opening.kind), {}};
}

}  // namespace p7
