// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackupFile.h"

#include "FileReader.h"
#include "FileWriter.h"
#include "PasswordProtect.h"
#include "Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QTimeZone>

#include <algorithm>

namespace p7 {

namespace {

const char* const Groups[] = {"base", "port", "cloud"};
const char* const ProtectedKey = "protected";
// A kept backup holds one module: far below this.
constexpr qsizetype MaxBackupFileBytes = 1024 * 1024;

std::optional<TSecretKey> loadKey(const std::filesystem::path& keyFile, QString& why)
{
    std::string error;
    auto key = TSecretKey::LoadOrCreate(keyFile, error);
    if (!key)
        why = QString::fromStdString(error);
    return key;
}

// A module's entry: every field a write takes, secrets sealed.
std::variant<QJsonObject, QString> entryOf(const BackupModule& m, const TSecretKey& key)
{
    const QJsonObject all = profile::recordsToJson(m.records);
    QJsonObject entry;
    for (const char* g : Groups) {
        if (!all.contains(QLatin1String(g)))
            continue;
        QJsonObject group = all.value(QLatin1String(g)).toObject();
        group.remove(QStringLiteral("UserMAC"));  // the entry's key says it; a write never takes it
        for (const QString& name : group.keys()) {
            if (!profile::isSecretField(name))
                continue;
            const auto text = profile::secretFieldText(m.records, name);
            const auto sealed = key.Protect(text.value_or(QString()).toStdString());
            if (!sealed)
                return QStringLiteral("the secret %1 could not be sealed").arg(name);
            group.insert(name, QJsonObject{{ProtectedKey, QString::fromLatin1(sealed->c_str())}});
        }
        entry.insert(QLatin1String(g), group);
    }
    entry.insert(QStringLiteral("read"),
                 QJsonObject{{"kind", profile::kindName(m.kind)},
                             {"version", m.version},
                             {"at", m.readAt.toUTC().toString(Qt::ISODate)}});
    return entry;
}

// The entry's fields, without when it was read: what tells two backups apart.
QJsonObject fieldsOf(const QJsonObject& entry)
{
    QJsonObject o = entry;
    o.remove(QStringLiteral("read"));
    return o;
}

}  // namespace

std::filesystem::path backupKeyFile(const std::filesystem::path& keyFolder)
{
    return keyFolder / SecretKeyFileName;
}

std::variant<QByteArray, QString> backupBytes(const std::vector<BackupModule>& modules, const std::filesystem::path& keyFile)
{
    QString why;
    const auto key = loadKey(keyFile, why);
    if (!key)
        return why;
    QJsonObject byMac;
    QHash<QString, int> holders;  // how many modules hold each static address
    for (const BackupModule& m : modules) {
        auto entry = entryOf(m, *key);
        if (const QString* error = std::get_if<QString>(&entry))
            return *error;
        const QJsonObject& e = std::get<QJsonObject>(entry);
        ++holders[e.value(QStringLiteral("base")).toObject().value(QStringLiteral("StaticIP")).toString()];
        byMac.insert(QString::fromStdString(m.mac.text()), e);
    }
    // Modules that hold one address (a box fresh from the factory) cannot all be given it back:
    // the restore leaves their address as it finds it, and the entry says which one they shared.
    for (const QString& mac : byMac.keys()) {
        QJsonObject e = byMac.value(mac).toObject();
        QJsonObject base = e.value(QStringLiteral("base")).toObject();
        const QString ip = base.value(QStringLiteral("StaticIP")).toString();
        if (ip.isEmpty() || holders.value(ip) < 2)
            continue;
        base.remove(QStringLiteral("StaticIP"));
        e.insert(QStringLiteral("base"), base);
        QJsonObject read = e.value(QStringLiteral("read")).toObject();
        read.insert(QStringLiteral("sharedAddress"), ip);
        e.insert(QStringLiteral("read"), read);
        byMac.insert(mac, e);
    }
    return QJsonDocument(QJsonObject{{"modules", byMac}}).toJson(QJsonDocument::Indented);
}

std::variant<QString, QString> openProtectedSecret(const QJsonObject& sealed, const std::filesystem::path& keyFile)
{
    const QJsonValue text = sealed.value(QLatin1String(ProtectedKey));
    if (sealed.size() != 1 || !text.isString())
        return std::variant<QString, QString>(std::in_place_index<1>, QStringLiteral("not a protected secret"));
    QString why;
    const auto key = loadKey(keyFile, why);
    if (!key)
        return std::variant<QString, QString>(std::in_place_index<1>, why);
    const auto plain = key->Unprotect(text.toString().toStdString());
    if (!plain)
        return std::variant<QString, QString>(std::in_place_index<1>,
                                              QStringLiteral("protected with another user's key, or damaged"));
    return std::variant<QString, QString>(std::in_place_index<0>, QString::fromStdString(*plain));
}

BackupReadNote backupReadNote(const QJsonObject& entry)
{
    const QJsonObject read = entry.value(QStringLiteral("read")).toObject();
    return {read.value(QStringLiteral("version")).toInt(), read.value(QStringLiteral("kind")).toString(),
            read.value(QStringLiteral("at")).toString()};
}

BackupStore::BackupStore(std::filesystem::path folder, std::filesystem::path keyFile)
    : folder_(std::move(folder)), keyFile_(std::move(keyFile))
{
}

QString BackupStore::folderOf(const MacAddress& mac) const
{
    return QDir(QString::fromStdString(folder_.string())).filePath(QString::fromStdString(mac.compact()));
}

QStringList BackupStore::list(const MacAddress& mac) const
{
    const QDir dir(folderOf(mac));
    QStringList out;
    // Names are UTC dates: their order is their age.
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name | QDir::Reversed))
        out << dir.filePath(name);
    return out;
}

std::vector<MacAddress> BackupStore::modules() const
{
    std::vector<MacAddress> out;
    const QDir dir(QString::fromStdString(folder_.string()));
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (const auto mac = MacAddress::parse(name.toStdString()); mac && !mac->isNull() &&
                                                                    name == QString::fromStdString(mac->compact()) &&
                                                                    !list(*mac).isEmpty())
            out.push_back(*mac);
    return out;
}

QDateTime BackupStore::readAtOf(const QString& path)
{
    QDateTime at = QDateTime::fromString(QFileInfo(path).completeBaseName(), QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    at.setTimeZone(QTimeZone::utc());
    return at;
}

KeptBackup BackupStore::describe(const QString& path, const MacAddress& mac)
{
    KeptBackup k{path, readAtOf(path), {}, {}};
    auto bytes = ReadFileHead(path, MaxBackupFileBytes + 1);
    if (const QByteArray* b = std::get_if<QByteArray>(&bytes); b && b->size() <= MaxBackupFileBytes) {
        const QJsonObject entry = QJsonDocument::fromJson(*b)
                                      .object()
                                      .value(QStringLiteral("modules"))
                                      .toObject()
                                      .value(QString::fromStdString(mac.text()))
                                      .toObject();
        k.name = entry.value(QStringLiteral("base")).toObject().value(QStringLiteral("ModName")).toString();
        k.read = backupReadNote(entry);
    }
    return k;
}

std::optional<QString> BackupStore::keep(const BackupModule& module) const
{
    QString why;
    const auto key = loadKey(keyFile_, why);
    if (!key)
        return why;
    auto entry = entryOf(module, *key);
    if (const QString* error = std::get_if<QString>(&entry))
        return *error;
    const QJsonObject own = std::get<QJsonObject>(entry);
    const QStringList kept = list(module.mac);
    QString same;  // the newest kept backup, when it holds what this read holds
    if (!kept.isEmpty()) {
        // Sealing draws a fresh nonce each time: the newest is compared opened, field by field.
        QFile f(kept.first());
        if (f.open(QIODevice::ReadOnly) && f.size() < MaxBackupFileBytes) {
            const QJsonObject last = QJsonDocument::fromJson(f.readAll())
                                         .object()
                                         .value(QStringLiteral("modules"))
                                         .toObject()
                                         .value(QString::fromStdString(module.mac.text()))
                                         .toObject();
            const auto opened = [&](QJsonObject e) {
                e = fieldsOf(e);
                for (const char* g : Groups) {
                    QJsonObject group = e.value(QLatin1String(g)).toObject();
                    for (const QString& name : group.keys())
                        if (group.value(name).isObject()) {
                            const auto open = openProtectedSecret(group.value(name).toObject(), keyFile_);
                            group.insert(name, open.index() == 0 ? std::get<0>(open) : QStringLiteral("?"));
                        }
                    if (e.contains(QLatin1String(g)))
                        e.insert(QLatin1String(g), group);
                }
                return e;
            };
            if (opened(last) == opened(own))
                same = kept.first();
        }
    }
    const QString dir = folderOf(module.mac);
    if (!QDir().mkpath(dir))
        return QStringLiteral("cannot make the folder %1").arg(dir);
    const QString stamp = module.readAt.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{"modules", QJsonObject{{QString::fromStdString(module.mac.text()), own}}}})
            .toJson(QJsonDocument::Indented);
    if (auto error = WriteWholeFile(QDir(dir).filePath(stamp + QStringLiteral(".json")), bytes, FileAccess::OwnerOnly))
        return *error;
    // A read that found nothing new moves the newest backup to its date instead of adding one, so
    // the kept ones are the last different settings, each dated by its last read.
    if (!same.isEmpty() && same != QDir(dir).filePath(stamp + QStringLiteral(".json")))
        QFile::remove(same);
    // The oldest beyond the kept number go.
    const QStringList now = list(module.mac);
    for (int i = KeptBackups; i < now.size(); ++i)
        QFile::remove(now.at(i));
    return std::nullopt;
}

}  // namespace p7
