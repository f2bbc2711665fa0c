// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConfigDir.h"

#include "InstallDirs.h"
#include "QtPath.h"
#include "UserAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace p7 {

namespace {

// Whether this user may create files in the folder (root passes where the bits say no).
bool folderWritable(const QString& dir)
{
    // The folder test comes first, so UserMayWriteIn is asked about existing folders alone; a
    // missing folder or a plain file counts as not writable.
    return QFileInfo(dir).isDir() && UserMayWriteIn(dir);
}

// Symbolic links resolved (/bin is /usr/bin on a merged-/usr system); a missing folder as written.
QString comparablePath(const QString& dir)
{
    const QFileInfo info(dir);
    // canonicalFilePath is empty for a path that does not exist, which selects the cleaned
    // absolute path below.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool isInstalledFolder(const QString& programDir, const QStringList& installedFolders)
{
    // The program's side is resolved once; each installed folder is then resolved in the same way,
    // so two spellings of one folder compare equal.
    const QString program = comparablePath(programDir);
    for (const QString& installed : installedFolders)
        if (!installed.isEmpty() && comparablePath(installed) == program)
            return true;
    return false;
}

bool ensureFolder(const QString& dir, std::string& error)
{
    // mkpath also creates missing parents and succeeds on a folder that is already there, so this
    // can run at each start.
    if (QDir(dir).mkpath(QStringLiteral(".")) && QFileInfo(dir).isDir())
        return true;
    error = "cannot create the folder " + dir.toStdString();
    return false;
}

}  // namespace

QCommandLineOption ConfigDirOption()
{
    return QCommandLineOption(QString::fromLatin1(ConfigDirOptionName),
                              QStringLiteral("Keep settings, language file and key in <dir>."),
                              QStringLiteral("dir"));
}

QString UserConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
           + QString::fromLatin1(ConfigFolderName);
}

QStringList InstalledProgramFolders()
{
    QStringList folders;
    // When both macros name the same folder, the list holds it once.
    for (const char* dir : {P7_INSTALL_BINDIR, P7_PACKAGE_BINDIR})
        if (!folders.contains(QString::fromUtf8(dir)))
            folders.append(QString::fromUtf8(dir));
    return folders;
}

std::optional<TConfigDirs> ResolveConfigDirs(const QString& overrideDir, const QString& programDir,
                                             const QStringList& installedFolders, std::string& error)
{
    if (!overrideDir.isEmpty()) {
        if (!ensureFolder(overrideDir, error))
            return std::nullopt;
        // Made absolute, so that a later change of the working directory does not move the files.
        const auto dir = FromQtPath(QFileInfo(overrideDir).absoluteFilePath());
        return TConfigDirs{dir, dir};
    }
    const QString user = UserConfigFolder();
    TConfigDirs dirs;
    // Set before the choice below, so both outcomes carry it. When the files stay beside the
    // program, this function does not create the key folder.
    dirs.KeyFolder = FromQtPath(user);
    // The installed test stands before the writable one: root could write into an installed
    // /usr/bin and still gets the user's folder. A writable, not installed /home/u/p7 becomes
    // Files, while KeyFolder stays in the user's config folder.
    if (!programDir.isEmpty() && !isInstalledFolder(programDir, installedFolders)
        && folderWritable(programDir)) {
        dirs.Files = FromQtPath(QFileInfo(programDir).absoluteFilePath());
        return dirs;
    }
    if (!ensureFolder(user, error))
        return std::nullopt;
    dirs.Files = dirs.KeyFolder;
    return dirs;
}

std::optional<TConfigDirs> ResolveConfigDirs(const QString& overrideDir, const QString& programDir,
                                             std::string& error)
{
    return ResolveConfigDirs(overrideDir, programDir, InstalledProgramFolders(), error);
}

std::optional<TConfigDirs> ResolveConfigDirs(const QString& overrideDir, std::string& error)
{
    return ResolveConfigDirs(overrideDir, QCoreApplication::applicationDirPath(), error);
}

}  // namespace p7
