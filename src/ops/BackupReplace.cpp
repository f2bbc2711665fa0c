// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackupReplace.h"

#include "FileReader.h"
#include "FieldText.h"

#include "Unit_AppLang.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace p7 {

std::variant<Replacement, QString> replacementOf(const QString& sourcePath, const MacAddress& oldMac,
                                                 const MacAddress& newMac, const std::filesystem::path& keyFile)
{
    const QString shown = profile::terminalSafe(sourcePath);
    auto read = ReadFileHead(sourcePath, MaxFleetFileBytes + 1);
    if (const QString* why = std::get_if<QString>(&read))
        return QStringLiteral("%1: %2").arg(shown, *why);
    const QByteArray bytes = std::get<QByteArray>(read);
    auto parsed = parseFleetFile(bytes, QFileInfo(sourcePath).absolutePath(), keyFile);
    if (const auto* error = std::get_if<FleetFileError>(&parsed))
        return QStringLiteral("%1: %2").arg(shown, error->detail);
    const FleetFile& file = std::get<FleetFile>(parsed);
    const int at = file.indexOf(oldMac);
    if (at < 0)
        return QStringLiteral("%1 holds no module %2").arg(shown, QString::fromStdString(oldMac.text()));
    Replacement r;
    FleetEntry entry = file.entries.at(at);
    entry.mac = newMac;
    entry.key = QString::fromStdString(newMac.text());
    // The old one's image was for the old one's version: the replace offers its own upgrade.
    entry.firmware.reset();
    const QJsonObject base = entry.fields.value(QStringLiteral("base")).toObject();
    r.address = base.value(QStringLiteral("StaticIP")).toString();
    r.name = base.value(QStringLiteral("ModName")).toString();
    r.file.entries.append(entry);
    // The note of what was read is the file's own JSON, which the fleet file passes over.
    const QJsonObject modules = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("modules")).toObject();
    for (auto it = modules.begin(); it != modules.end(); ++it)
        if (const auto mac = MacAddress::parse(it.key().toStdString()); mac && *mac == oldMac)
            r.read = backupReadNote(it.value().toObject());
    r.source = sourcePath;
    return r;
}

std::variant<FleetFirmware, QString> replacementFirmware(const Replacement& r, const QString& image, const QString& sha256)
{
    const bool zh = CurrentUiLanguage() == UiLanguage::Chinese;
    const auto why = [zh](const char* en, const char* cn) {
        return std::variant<FleetFirmware, QString>(std::in_place_index<1>, QString::fromUtf8(zh ? cn : en));
    };
    const QString digest = sha256.trimmed().toLower();
    if (image.isEmpty())
        return why("no image named", "未指定映像");
    if (digest.isEmpty())
        return why("--image needs --sha256: an image is loaded only once its digest is checked",
                   "--image 需要 --sha256：映像须先核对摘要");
    const bool hex = std::all_of(digest.begin(), digest.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
    if (digest.size() != 64 || !hex)
        return why("the SHA-256 is 64 hexadecimal digits", "SHA-256 应为 64 位十六进制数");
    if (!r.read.version)
        return why("the backup names no firmware version to load", "备份未记录固件版本");
    return FleetFirmware{r.read.version, QDir::current().absoluteFilePath(image), digest};
}

QString othersAnsweringAt(const QList<Module>& found, const QString& address, const MacAddress& newMac)
{
    QStringList who;
    for (const Module& m : found)
        if (m.mac != newMac && (m.ip == address || m.answerAddress() == address)) {
            const QString one = QStringLiteral("%1 (%2)").arg(m.macText(), profile::terminalSafe(m.nameText()));
            if (!who.contains(one))
                who << one;
        }
    return who.join(QStringLiteral(", "));
}

QString restoredBackupText(const QDateTime& at)
{
    return QStringLiteral("restored the backup read at %1").arg(at.toUTC().toString(Qt::ISODate));
}

}  // namespace p7
