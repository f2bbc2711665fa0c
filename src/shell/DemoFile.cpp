// SPDX-License-Identifier: GPL-3.0-or-later
#include "DemoFile.h"

#include "ConfigDir.h"
#include "FileReader.h"
#include "UserAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <variant>

namespace p7 {

namespace {

// Publishes, finds and withdraws the JSON file through which other programs reach a running demo.
// Publisher and readers get its place from DemoFilePath, so they must run with the same
// environment variables to meet. A reader passes the file through a chain of checks: ownership,
// size, JSON form, the fields, and last whether the process still runs. The process number in the
// file ties it to one demo, and withdrawal compares it before removing anything.
constexpr const char* DemoFileName = "demo.json";
// A description is a few hundred bytes; anything far larger is not one.
constexpr qint64 MaxDemoFileBytes = 64 * 1024;


}  // namespace

NetScope DemoInfo::scope() const
{
    return LoopbackScope(pcAddress.toStdString(), broadcastAddress.toStdString());
}

QJsonObject DemoInfo::toJson(const QJsonObject& extra) const
{
    // Starting from extra lets the demo's own fields win: insert replaces a value already stored
    // under the same name.
    QJsonObject o = extra;
    // JSON numbers are doubles, which hold whole numbers exactly up to 2^53.
    o.insert(QStringLiteral("pid"), static_cast<double>(pid));
    o.insert(QStringLiteral("pcAddress"), pcAddress);
    o.insert(QStringLiteral("broadcastAddress"), broadcastAddress);
    o.insert(QStringLiteral("upgradePorts"), QString::fromStdString(upgrade::FormatPortMap(upgradePorts)));
    o.insert(QStringLiteral("serialPort"), serialPort);
    o.insert(QStringLiteral("firmwareFile"), firmwareFile);
    return o;
}

std::optional<DemoInfo> DemoInfoFromJson(const QJsonObject& o, QString& error)
{
    DemoInfo info;
    const double pid = o.value(QLatin1String("pid")).toDouble(0);
    // A missing or non-numeric pid reads as 0 and is refused. So is a fraction: 12.5 is cut to 12
    // by the cast and no longer compares equal.
    if (pid < 1 || pid != static_cast<qint64>(pid)) {
        error = QStringLiteral("no process number");
        return std::nullopt;
    }
    info.pid = static_cast<qint64>(pid);
    info.pcAddress = o.value(QLatin1String("pcAddress")).toString();
    info.broadcastAddress = o.value(QLatin1String("broadcastAddress")).toString();
    for (const QString& a : {info.pcAddress, info.broadcastAddress}) {
        if (!IsLoopbackIP(a.toStdString())) {
            error = QStringLiteral("\"%1\" is not a loopback address").arg(a);
            return std::nullopt;
        }
    }
    // The real ports when the description names none.
    const QJsonValue ports = o.value(QLatin1String("upgradePorts"));
    // An absent member gives the default map and a string is parsed. Any other type, JSON null
    // included, gives no map and is refused below.
    const auto map = ports.isUndefined() ? std::optional(upgrade::UpgradePortMap{})
                     : ports.isString()  ? upgrade::ParsePortMap(ports.toString().toStdString())
                                         : std::nullopt;
    if (!map) {
        error = QStringLiteral("\"upgradePorts\" is not a port map");
        return std::nullopt;
    }
    info.upgradePorts = *map;
    info.serialPort = o.value(QLatin1String("serialPort")).toString();
    info.firmwareFile = o.value(QLatin1String("firmwareFile")).toString();
    // Both paths may be empty. A relative one is refused because it would be resolved against the
    // reader's working directory, not the demo's.
    for (const QString& path : {info.serialPort, info.firmwareFile}) {
        if (!path.isEmpty() && !QDir::isAbsolutePath(path)) {
            error = QStringLiteral("\"%1\" is not an absolute path").arg(path);
            return std::nullopt;
        }
    }
    if (!info.serialPort.isEmpty() && !IsDemoSerialPort(info.serialPort)) {
        error = QStringLiteral("\"%1\" is not a pty").arg(info.serialPort);
        return std::nullopt;
    }
    return info;
}

QString DemoFilePath()
{
    // Taken as it stands: neither its form nor its existence is checked here.
    const QString given = qEnvironmentVariable("P7_DEMO_FILE");
    if (!given.isEmpty())
        return given;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative value, or one that is not an existing folder, is passed over in favour of the
    // config folder. With /run/user/1000 the result is /run/user/1000/p7config/demo.json.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return runtime + QLatin1Char('/') + QLatin1String(ConfigFolderName) + QLatin1Char('/') +
               QLatin1String(DemoFileName);
    return UserConfigFolder() + QLatin1Char('/') + QLatin1String(DemoFileName);
}

DemoLookup FindRunningDemo(DemoInfo& info, QString& error)
{
    const QString path = DemoFilePath();
    QFile file(path);
    if (!file.exists())
        return DemoLookup::NoneRunning;
    // The file decides where datagrams go: only this user may have written it.
    if (!FileIsPrivateToUser(path, error))
        return DemoLookup::Unusable;
    auto read = ReadFileHead(path, MaxDemoFileBytes + 1);
    if (const QString* why = std::get_if<QString>(&read)) {
        if (!file.exists())
            return DemoLookup::NoneRunning;  // the demo ended meanwhile
        error = QStringLiteral("cannot read %1: %2").arg(path, *why);
        return DemoLookup::Unusable;
    }
    const QByteArray text = std::get<QByteArray>(read);
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    if (text.size() > MaxDemoFileBytes || !doc.isObject()) {
        error = QStringLiteral("%1 is not a demo description").arg(path);
        return DemoLookup::Unusable;
    }
    QString why;
    const auto found = DemoInfoFromJson(doc.object(), why);
    if (!found) {
        error = QStringLiteral("%1: %2").arg(path, why);
        return DemoLookup::Unusable;
    }
    if (!DemoProcessRunning(found->pid))
        return DemoLookup::NoneRunning;
    info = *found;
    return DemoLookup::Running;
}

bool PublishDemo(const QJsonObject& description, QString& error)
{
    const QString path = DemoFilePath();
    const QFileInfo where(path);
    // Permissions are set just for a folder created here; an existing one keeps its own.
    if (!where.dir().exists()) {
        if (!QDir().mkpath(where.absolutePath())) {
            error = QStringLiteral("cannot create the folder %1").arg(where.absolutePath());
            return false;
        }
        QFile::setPermissions(where.absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner);
    }
    // QSaveFile writes to a temporary file that commit renames into place. The permissions are set
    // before the content is written, so the description appears under its final name already
    // limited to its owner. If a step fails, the temporary file is discarded and an earlier
    // description stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(QJsonDocument(description).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

void WithdrawDemo(qint64 pid)
{
    const QString path = DemoFilePath();
    const auto read = ReadFileHead(path, MaxDemoFileBytes + 1);
    if (!std::holds_alternative<QByteArray>(read))
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(std::get<QByteArray>(read));
    if (doc.isObject() && static_cast<qint64>(doc.object().value(QLatin1String("pid")).toDouble(0)) == pid)
        QFile::remove(path);
}

}  // namespace p7
