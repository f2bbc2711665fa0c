// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON profile of a module, for the window and p7ctl alike: what export writes (a module's
// records, secrets masked), what a profile carries into a module (every field it names, but the
// module's address, MAC, name and login only when asked), the preview of what it would change, and
// the write blocks built on the module's own reply, so that every byte the profile does not
// name goes back as the module sent it.
#pragma once

#include "BlockBuild.h"
#include "RecordFields.h"

#include "PageValues.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace p7::profile {

// "XB", "XC", "XA" or "none", as profiles and scripts name a module's kind.
QString kindName(int devKind);

// The module's records as a profile: {"kind", "mac", "base", "port", "cloud"}, secrets masked.
QJsonObject moduleJson(int devKind, const QString& mac, const ModuleRecords& records);
// The profile file's bytes (indented JSON).
QByteArray profileBytes(const QJsonObject& profile);

// Writes the profile file whole or not at all: written aside and renamed into place only once
// every byte is on disk, so a full disk or a folder that cannot be written leaves an old file as
// it was. "-", a device or a pipe is written to directly, anything else but a file is refused
// (WriteWholeFile). The reason when it failed.
std::optional<QString> saveProfile(const QString& path, const QJsonObject& profile);

// A module's records as its parameter reply (130 bytes) and cloud reply (when one came) hold
// them; nothing for a reply of another length.
std::optional<ModuleRecords> recordsOfReply(const Bytes& paramReply, const std::optional<Bytes>& cloudReply);

// The records a page shows, on top of the reply that filled it: what the window exports. The
// page is built into blocks on the reply as a write would be, and the blocks read back, so a
// field the page does not show keeps the reply's value. The field that does not convert, or the
// records.
std::variant<ModuleRecords, PageField> recordsOfXbPage(const XbPageValues& page, const Bytes& paramReply,
                                                       const std::optional<Bytes>& cloudReply);
std::variant<ModuleRecords, PageField> recordsOfXcPage(const XcPageValues& page, const Bytes& paramReply);

// The address, MAC, name and login of a module (StaticIP, UserMAC, ModName, Username, Password): a profile
// changes them only when the user asks for it.
bool isIdentityField(const QString& name);

struct ApplyOptions {
    bool withIdentity = false;
};

// A profile ready to apply: its kind (empty when it names none), the groups and fields it sets
// (identity fields left out unless asked) and their names.
struct Profile {
    QString kind;
    QJsonObject fields;
    QStringList named;
    bool withCloud = false;  // it names a cloud field: the cloud block is written too
};

struct ProfileError {
    enum Kind {
        NotJson,         // detail: the parser's reason and where
        NotObject,       // the document is not an object
        BadKind,         // "kind" is no text (detail empty) or no kind a profile is for (detail: it)
        BadField,        // detail: the field and why, from the field checks
        TooLarge,        // more than MaxProfileBytes; detail: a sentence saying so
        DuplicateKey,    // an object names a key twice; detail: a sentence naming its path
        NothingToWrite,  // no field, or only masked secrets; detail: a sentence saying which
        OnlyIdentity,    // only fields kept unless asked for; detail: a sentence naming them
    };
    Kind kind;
    QString detail;
};

// A profile is a few KB; anything larger is refused before it is parsed.
inline constexpr qsizetype MaxProfileBytes = 64 * 1024;

// A profile file's bytes for parseProfile, read no further than one byte past MaxProfileBytes, so
// that a huge file is refused without being read whole. The reason when it cannot be read.
std::variant<QByteArray, QString> loadProfileBytes(const QString& path);

// The profile in a file's bytes, checked for its size, its form, keys given twice, every value,
// and that it writes something.
std::variant<Profile, ProfileError> parseProfile(const QByteArray& bytes, const ApplyOptions& options = {});
std::variant<Profile, ProfileError> readProfile(const QJsonObject& json, const ApplyOptions& options = {});

// Whether the profile is for a module of this kind (one that names no kind fits XB and XC).
bool fitsKind(const Profile& profile, int devKind);

// The module's records with the profile applied, or the field that was refused.
std::variant<ModuleRecords, QString> appliedRecords(const ModuleRecords& module, const Profile& profile);

// A field the profile would change on a module: values as a profile shows them (secrets masked).
struct FieldChange {
    QString group;  // "base", "port" or "cloud"
    QString name;
    QJsonValue before;  // undefined when the module sent no such record (cloud)
    QJsonValue after;
    bool identity = false;
};

// What applying the profile would change on the module whose reply gave these records: the
// named fields whose value differs, in the order of the field table. A secret the profile sets
// counts as a change, since the module's is never shown. Empty when nothing would change.
QList<FieldChange> profileChanges(const ModuleRecords& module, const Profile& profile);

// The blocks that write the profile over the network to the module whose parameter reply (130
// bytes) and cloud reply (when one came) are given. Refuses what the module cannot take as
// asked, before anything is sent: the reason, naming the field, or the blocks.
std::variant<WriteBlocks, QString> profileBlocks(int devKind, const Bytes& paramReply,
                                                 const std::optional<Bytes>& cloudReply, const Profile& profile);

}  // namespace p7::profile
