// SPDX-License-Identifier: GPL-3.0-or-later
#include "FleetFile.h"

#include "FleetAddresses.h"
#include "FleetTexts.h"
#include "BackupFile.h"

#include "DuplicateKeys.h"
#include "FieldText.h"
#include "FileReader.h"
#include "GbkCodec.h"
#include "Profile.h"
#include "ProfileTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>
#include <variant>

namespace p7 {

namespace {

using profile::ModuleRecords;

// The order matters: groupOf takes the first group that has the name, and namedInTableOrder lists
// the fields group by group in this order.
const char* const Groups[] = {"base", "port", "cloud"};

// The group a field belongs to; empty for a name that is no field.
QString groupOf(const QString& name)
{
    for (const char* g : Groups)
        if (profile::recordFieldNames(QLatin1String(g)).contains(name))
            return QLatin1String(g);
    return {};
}

// What one part of the file (the shared one or a module's) says.
struct Part {
    QJsonObject fields;  // grouped
    bool firmwareGiven = false;
    std::optional<FleetFirmware> firmware;
    std::optional<QString> site;
};

// Merges field by field within a group, high winning, so naming one field of a group does not
// discard the rest. For example, low {"port": {"A": 1, "B": 2}} with high {"port": {"B": 3}} gives
// A 1 and B 3.
QJsonObject merged(QJsonObject low, const QJsonObject& high)
{
    for (auto g = high.begin(); g != high.end(); ++g) {
        QJsonObject group = low.value(g.key()).toObject();
        const QJsonObject add = g.value().toObject();
        for (auto f = add.begin(); f != add.end(); ++f)
            group.insert(f.key(), f.value());
        low.insert(g.key(), group);
    }
    return low;
}

class PartReader {
public:
    PartReader(QString baseFolder, std::filesystem::path keyFile)
        : baseFolder_(std::move(baseFolder)), keyFile_(std::move(keyFile))
    {
    }

    // Every bad value of the part is kept (errors()), not only the first; the good ones are read.
    void read(const QJsonValue& value, const QString& path, Part& part)
    {
        if (!value.isObject())
            return note(FleetFileError{fleetText(FleetText::NotAnObject).arg(path)});
        const QJsonObject o = value.toObject();
        QJsonObject fromProfile;
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString key = it.key();
            const QString at = path + QLatin1Char('.') + key;
            if (key == QLatin1String("profile")) {
                note(readProfile(it.value(), at, fromProfile));
            } else if (key == QLatin1String("firmware")) {
                part.firmwareGiven = true;
                note(readFirmware(it.value(), at, part.firmware));
            } else if (key == QLatin1String("read") && it.value().isObject()) {
                // A backup's note of what was read: nothing to write.
            } else if (key == QLatin1String("site")) {
                if (!it.value().isString() || it.value().toString().trimmed().isEmpty())
                    note(FleetFileError{fleetText(FleetText::BadSite).arg(at)});
                else
                    part.site = it.value().toString().trimmed();
            } else if (key == QLatin1String("base") || key == QLatin1String("port") || key == QLatin1String("cloud")) {
                if (!it.value().isObject()) {
                    note(FleetFileError{fleetText(FleetText::NotAnObject).arg(at)});
                    continue;
                }
                const QJsonObject group = it.value().toObject();
                for (auto f = group.begin(); f != group.end(); ++f)
                    note(take(key, f.key(), f.value(), at + QLatin1Char('.') + f.key(), part.fields));
            } else {
                note(take(groupOf(key), key, it.value(), at, part.fields));
            }
        }
        // The entry's own fields above those of its profile.
        part.fields = merged(fromProfile, part.fields);
    }

    void note(std::optional<FleetFileError> error)
    {
        if (error)
            errors_.push_back(std::move(*error));
    }
    const std::vector<FleetFileError>& errors() const { return errors_; }

private:
    // One field's value, checked as a write would take it.
    std::optional<FleetFileError> take(const QString& group, const QString& name, QJsonValue value,
                                       const QString& path, QJsonObject& fields) const
    {
        // A secret as a backup seals it, opened with the user's key.
        if (profile::isSecretField(name) && value.isObject()) {
            if (keyFile_.empty())
                return FleetFileError{fleetText(FleetText::FieldError).arg(path, QStringLiteral("protected secret: no key"))};
            auto opened = openProtectedSecret(value.toObject(), keyFile_);
            if (opened.index() == 1)
                return FleetFileError{fleetText(FleetText::FieldError).arg(path, std::get<1>(opened))};
            value = std::get<0>(opened);
        }
        if (name == QLatin1String("UserMAC"))
            return FleetFileError{fleetText(FleetText::NoUserMac).arg(path)};
        if (profile::isSecretField(name) && value.toString() == profile::SecretMask)
            return FleetFileError{fleetText(FleetText::MaskedSecret).arg(path)};
        if (group.isEmpty())
            return FleetFileError{fleetText(FleetText::FieldError)
                                      .arg(path, profile::profileText(profile::ProfileText::NoSuchField))};
        ModuleRecords scratch;
        // Its error names the field already: the path up to it says where.
        if (auto error = profile::assignRecordFields(scratch, QJsonObject{{group, QJsonObject{{name, value}}}}))
            return FleetFileError{fleetText(FleetText::FieldError).arg(path.left(path.lastIndexOf(QLatin1Char('.'))), *error)};
        QJsonObject g = fields.value(group).toObject();
        g.insert(name, value);
        fields.insert(group, g);
        return std::nullopt;
    }

    // Adds the fields of a profile to into. A file that cannot be loaded is reported with the
    // unreadable flag set, while one that loads but does not parse as a profile is an error in its
    // content and leaves the flag off.
    std::optional<FleetFileError> readProfile(const QJsonValue& value, const QString& path, QJsonObject& into) const
    {
        const QString name = value.toString();
        if (!value.isString() || name.isEmpty())
            return FleetFileError{fleetText(FleetText::FieldError).arg(path, fleetText(FleetText::FirmwareFile))};
        // An absolute name passes through unchanged, and a relative one starts at baseFolder, not
        // at the working folder of the program.
        const QString file = QDir(baseFolder_).absoluteFilePath(name);
        const auto bytes = profile::loadProfileBytes(file);
        if (const QString* why = std::get_if<QString>(&bytes))
            return FleetFileError{fleetText(FleetText::ProfileUnreadable).arg(path, profile::terminalSafe(name), *why), true};
        const auto parsed = profile::parseProfile(std::get<QByteArray>(bytes));
        if (const auto* error = std::get_if<profile::ProfileError>(&parsed))
            return FleetFileError{fleetText(FleetText::ProfileRefused)
                                      .arg(path, profile::terminalSafe(name),
                                           error->detail.isEmpty() ? QStringLiteral("kind") : error->detail)};
        // What the profile names, less the secrets an export masked (the module keeps its own).
        QJsonObject fields;
        const QJsonObject& all = std::get<profile::Profile>(parsed).fields;
        for (const char* g : Groups) {
            QJsonObject group = all.value(QLatin1String(g)).toObject();
            // keys() returns a list of its own, so removing from group does not disturb the loop.
            for (const QString& key : group.keys())
                if (profile::isSecretField(key) && group.value(key).toString() == profile::SecretMask)
                    group.remove(key);
            if (!group.isEmpty())
                fields.insert(QLatin1String(g), group);
        }
        into = merged(into, fields);
        return std::nullopt;
    }

    // Fills out only after every check has passed. A null resets it and succeeds, and together
    // with firmwareGiven that means "no firmware for this module".
    std::optional<FleetFileError> readFirmware(const QJsonValue& value, const QString& path,
                                               std::optional<FleetFirmware>& out) const
    {
        const auto bad = [&](FleetText why) { return FleetFileError{fleetText(FleetText::BadFirmware).arg(path, fleetText(why))}; };
        if (value.isNull()) {
            out.reset();
            return std::nullopt;
        }
        if (!value.isObject())
            return FleetFileError{fleetText(FleetText::NotAnObject).arg(path)};
        const QJsonObject o = value.toObject();
        // Unknown keys are refused, so a misspelt "sha256" cannot silently turn the digest check
        // off.
        for (const QString& key : o.keys())
            if (key != QLatin1String("version") && key != QLatin1String("file") && key != QLatin1String("sha256"))
                return FleetFileError{fleetText(FleetText::FieldError)
                                          .arg(path + QLatin1Char('.') + profile::quotedValue(key),
                                               QStringLiteral("version, file, sha256"))};
        FleetFirmware fw;
        // A missing version, or one written as a string, becomes -1 and fails the range test. The
        // range is tested before the conversion to int, which then cannot overflow. A fraction
        // fails the last test: 2.5 becomes 2, and 2.0 differs from 2.5.
        const double version = o.value(QLatin1String("version")).toDouble(-1);
        if (version < 1 || version > 65535 || version != double(int(version)))
            return bad(FleetText::FirmwareVersion);
        fw.version = int(version);
        const QString file = o.value(QLatin1String("file")).toString();
        if (file.isEmpty())
            return bad(FleetText::FirmwareFile);
        // The fleet run uses this path as the key for loading and grouping images.
        // absoluteFilePath does not tidy "." or "..", so "a.bin" and "./a.bin" count as two images
        // there.
        fw.file = QDir(baseFolder_).absoluteFilePath(file);
        if (o.contains(QLatin1String("sha256"))) {
            // Brought to lower case because the digest is later compared as plain text. A sha256
            // that is present but empty or not a string fails the length test below; leaving the
            // key out is the way to give none.
            fw.sha256 = o.value(QLatin1String("sha256")).toString().trimmed().toLower();
            const bool hex = std::all_of(fw.sha256.begin(), fw.sha256.end(), [](QChar c) {
                return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
            });
            if (fw.sha256.size() != 64 || !hex)
                return bad(FleetText::FirmwareDigest);
        }
        out = fw;
        return std::nullopt;
    }

    QString baseFolder_;
    std::filesystem::path keyFile_;
    std::vector<FleetFileError> errors_;
};

// A QJsonObject iterates in the order of its keys, so the order is taken from the field table
// instead. A name that its group's table lacks would not be listed.
QStringList namedInTableOrder(const QJsonObject& fields)
{
    QStringList named;
    for (const char* g : Groups) {
        const QJsonObject group = fields.value(QLatin1String(g)).toObject();
        for (const QString& name : profile::recordFieldNames(QLatin1String(g)))
            if (group.contains(name))
                named << name;
    }
    return named;
}

}  // namespace

// An empty result has two causes: the entry names neither field, or a named one has no GBK form. A
// caller that must tell them apart has to look at the fields itself.
std::optional<Login> FleetEntry::login(const Login& otherwise) const
{
    const QJsonObject base = fields.value(QLatin1String("base")).toObject();
    Login login = otherwise;
    bool named = false;
    // The pointers lead into the local login, so each named field overwrites its half of the copy
    // and the other half stays as in otherwise.
    for (const auto& [key, into] : {std::pair{"Username", &login.user}, std::pair{"Password", &login.password}}) {
        if (!base.contains(QLatin1String(key)))
            continue;
        const auto gbk = Utf8ToGbk(base.value(QLatin1String(key)).toString().toStdString());
        if (!gbk)
            return std::nullopt;
        *into = *gbk;
        named = true;
    }
    if (!named)
        return std::nullopt;
    return login;
}

bool FleetEntry::namesCloud() const
{
    return std::any_of(named.begin(), named.end(), [](const QString& n) { return profile::isCloudField(n); });
}

// Gives -1 when no entry has the MAC. parseFleetFile sorts the entries at its end, so an index
// taken before that does not hold afterwards.
int FleetFile::indexOf(const MacAddress& mac) const
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].mac == mac)
            return i;
    return -1;
}

std::variant<FleetFile, FleetFileError> parseFleetFile(const QByteArray& bytes, const QString& baseFolder,
                                                       const std::filesystem::path& keyFile)
{
    if (bytes.size() > MaxFleetFileBytes)
        return FleetFileError{fleetText(FleetText::FileTooLarge).arg(MaxFleetFileBytes)};
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (doc.isNull())
        return FleetFileError{fleetText(FleetText::NotJson)
                                  .arg(QStringLiteral("%1 (byte %2)").arg(parseError.errorString()).arg(parseError.offset))};
    if (!doc.isObject())
        return FleetFileError{fleetText(FleetText::NotAnObject).arg(QStringLiteral("the file"))};
    // Qt keeps one of two equal keys silently: a module's value would be a guess.
    if (const auto key = profile::firstDuplicateKey(bytes))
        return FleetFileError{fleetText(FleetText::KeyTwice).arg(profile::quotedValue(*key))};
    const QJsonObject top = doc.object();
    for (const QString& key : top.keys())
        if (key != QLatin1String("shared") && key != QLatin1String("modules"))
            return FleetFileError{fleetText(FleetText::UnknownTopKey).arg(profile::quotedValue(key))};

    PartReader reader(baseFolder, keyFile);
    Part shared;
    if (top.contains(QLatin1String("shared")))
        reader.read(top.value(QLatin1String("shared")), QStringLiteral("shared"), shared);
    if (auto why = sharedAddressRefusal(shared.fields))
        reader.note(FleetFileError{*why});
    const QJsonValue modules = top.value(QLatin1String("modules"));
    if (!modules.isObject())
        reader.note(FleetFileError{fleetText(FleetText::NotAnObject).arg(QStringLiteral("modules"))});
    const QJsonObject byMac = modules.toObject();
    if (modules.isObject() && byMac.isEmpty())
        reader.note(FleetFileError{fleetText(FleetText::NoModules)});

    FleetFile file;
    for (auto it = byMac.begin(); it != byMac.end(); ++it) {
        const QString key = profile::terminalSafe(it.key());
        const auto mac = MacAddress::parse(it.key().toStdString());
        if (!mac || mac->isNull()) {
            reader.note(FleetFileError{fleetText(FleetText::BadMac).arg(profile::quotedValue(it.key()))});
            continue;
        }
        if (const int other = file.indexOf(*mac); other >= 0) {
            reader.note(FleetFileError{fleetText(FleetText::MacTwice)
                                           .arg(QString::fromStdString(mac->text()), file.entries[other].key, key)});
            continue;
        }
        Part own;
        reader.read(it.value(), QStringLiteral("modules.") + key, own);
        FleetEntry entry;
        entry.mac = *mac;
        entry.key = key;
        entry.fields = merged(shared.fields, own.fields);
        entry.named = namedInTableOrder(entry.fields);
        entry.firmware = own.firmwareGiven ? own.firmware : shared.firmware;
        entry.site = own.site.value_or(shared.site.value_or(QString()));
        file.entries.append(entry);
    }
    std::sort(file.entries.begin(), file.entries.end(),
              [](const FleetEntry& a, const FleetEntry& b) { return a.mac < b.mac; });
    for (const QString& why : fleetAddressRefusals(file, std::nullopt))
        reader.note(FleetFileError{why});
    // Every bad value and entry at once, each with where it is: one round of mending, not one a run.
    if (!reader.errors().empty()) {
        FleetFileError all;
        for (const FleetFileError& e : reader.errors()) {
            all.details << e.detail;
            all.unreadable = all.unreadable || e.unreadable;
        }
        all.detail = all.details.join(QLatin1Char('\n'));
        return all;
    }
    return file;
}

std::variant<FleetFile, FleetFileError> loadFleetFile(const QString& path, const std::filesystem::path& keyFile)
{
    if (path != QLatin1String("-")) {
        // One byte past the limit is enough to refuse the file without reading it whole.
        auto read = ReadFileHead(path, MaxFleetFileBytes + 1);
        if (const QString* why = std::get_if<QString>(&read))
            return FleetFileError{QStringLiteral("%1: %2").arg(profile::terminalSafe(path), *why), true};
        return parseFleetFile(std::get<QByteArray>(read), QFileInfo(path).absolutePath(), keyFile);
    }
    QFile file;
    if (!file.open(stdin, QIODevice::ReadOnly))
        return FleetFileError{file.errorString(), true};
    const QByteArray bytes = file.read(MaxFleetFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return FleetFileError{QStringLiteral("%1: %2").arg(profile::terminalSafe(path), file.errorString()), true};
    return parseFleetFile(bytes, QDir::currentPath(), keyFile);
}

}  // namespace p7
