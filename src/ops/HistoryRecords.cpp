// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryRecords.h"

#include "Outcomes.h"
#include "UpgradeImage.h"

#include "Profile.h"
#include "Unit_ProFun.h"

#include <QJsonObject>
#include <QStringList>

#include <map>

namespace p7::history {

namespace {

using profile::ModuleRecords;

// Builds change history entries for writes, commands and upgrades and passes them to record. For a
// write, the settings before and after are decoded to records and compared field by field, and the
// set of changed fields then decides whether the entry is called an address change, a login change
// or a plain write. The overloads for raw blocks and replies decode first and end in the one that
// takes records; the serial one builds its entry itself. Each recording function returns at once
// when the history is off, before any decoding.
const QStringList AddressFields{QStringLiteral("AddrType"), QStringLiteral("StaticIP"), QStringLiteral("SubnetMask"),
                                QStringLiteral("GatewayIP")};
const QStringList LoginFields{QStringLiteral("Username"), QStringLiteral("Password")};

// Strings are taken as they are, without quotes; a missing or null value gives an empty text.
// Others go through QVariant, so the number 80 becomes "80" and a boolean "true".
QString valueText(const QJsonValue& v)
{
    return v.isString() ? v.toString() : v.isUndefined() || v.isNull() ? QString() : v.toVariant().toString();
}

// Base and port must both decode, or there are no records at all. The cloud block is optional.
std::optional<ModuleRecords> recordsOfBlocks(const Bytes& base, const Bytes& port, const std::optional<Bytes>& cloud)
{
    const auto b = DecodeBaseParam(base);
    const auto p = DecodePortParam(port);
    if (!b || !p)
        return std::nullopt;
    ModuleRecords r{*b, *p, std::nullopt};
    if (cloud)
        r.cloud = DecodeCloudParam(*cloud);
    return r;
}

}  // namespace

QList<HistoryChange> changesBetween(const ModuleRecords& before, const ModuleRecords& after)
{
    // Unnamed fields that differ between before and after: every change, secrets compared as held.
    const QStringList differing = profile::verifyMismatches(before, before, {}, after);
    const QJsonObject b = profile::recordsToJson(before);
    const QJsonObject a = profile::recordsToJson(after);
    QList<HistoryChange> out;
    // The fixed order of groups and of the field names within them gives the list a stable order.
    // A group missing on one side yields empty texts for that side.
    for (const char* group : {"base", "port", "cloud"}) {
        for (const QString& name : profile::recordFieldNames(QLatin1String(group))) {
            if (!differing.contains(name))
                continue;
            const bool secret = profile::isSecretField(name);
            out.append({name, valueText(b.value(QLatin1String(group)).toObject().value(name)),
                        valueText(a.value(QLatin1String(group)).toObject().value(name)), secret});
        }
    }
    return out;
}

// StaticIP with GatewayIP is an address change and Password alone a login change, but StaticIP
// with Password is a plain write, as neither list covers both.
QString writeOperation(const QList<HistoryChange>& changes)
{
    const auto only = [&](const QStringList& fields) {
        // Without this an empty list would pass as an address change, since no field in it
        // contradicts the list. It ends as a plain write instead.
        if (changes.isEmpty())
            return false;
        for (const HistoryChange& c : changes)
            if (!fields.contains(c.field))
                return false;
        return true;
    };
    if (only(AddressFields))
        return QLatin1String(historyop::Address);
    if (only(LoginFields))
        return QLatin1String(historyop::Login);
    return QLatin1String(historyop::Write);
}

QString outcomeKey(RequestOutcome outcome)
{
    // Goes through a batch item so that a single request gets the same key as a batch item with
    // that outcome.
    BatchItem item;
    item.outcome = BatchOutcomeOf(outcome);
    return OutcomeKey(item);
}

std::optional<QString> recordWrite(const Module& target, const ModuleRecords& before, const ModuleRecords& after, const QString& outcome,
                 const QString& detail)
{
    if (!isOn())
        return std::nullopt;
    HistoryEntry e;
    e.mac = target.macText();
    e.address = target.answerAddress();
    e.changes = changesBetween(before, after);
    e.operation = writeOperation(e.changes);
    e.outcome = outcome;
    e.detail = detail;
    return record(e);
}

ModuleRecords recordsAfterWrite(const ParamReply& before, const BatchBlocks& written)
{
    const auto after = recordsOfBlocks(written.base, written.port, written.cloud ? written.cloud : before.cloudBytes);
    return after.value_or(ModuleRecords{before.base, before.port, before.cloud});
}

std::optional<QString> recordRequest(const RequestResult& result, const std::optional<ModuleRecords>& before,
                                     const std::optional<ModuleRecords>& after)
{
    if (result.kind == RequestKind::Read || result.outcome == RequestOutcome::NotSent)
        return std::nullopt;
    const QString outcome = outcomeKey(result.outcome);
    const QString detail = RequestDetail(result, false);
    if (result.kind == RequestKind::Command)
        return recordCommandLine(result.target, result.code, outcome, detail);
    if (!before || !after)
        return std::nullopt;
    return recordWrite(result.target, *before, *after, outcome, detail);
}

QString replacedText(const MacAddress& oldMac, const MacAddress& newMac)
{
    return QStringLiteral("replaced %1 by %2").arg(QString::fromStdString(oldMac.text()), QString::fromStdString(newMac.text()));
}

namespace {

// A module given settings whole, by a replacement or a restore: what it was given, in words.
std::optional<QString> recordSettingsGiven(const Module& now, const char* operation, const QString& outcome,
                                           const QString& detail)
{
    HistoryEntry e;
    e.mac = now.macText();
    e.address = now.ip;
    e.operation = QLatin1String(operation);
    e.outcome = outcome;
    e.detail = detail;
    return record(e);
}

}  // namespace

std::optional<QString> recordReplacement(const MacAddress& oldMac, const Module& now, const QString& outcome)
{
    return recordSettingsGiven(now, historyop::Replace, outcome, replacedText(oldMac, now.mac));
}

std::optional<QString> recordRestore(const Module& now, const QString& outcome, const QString& detail)
{
    return recordSettingsGiven(now, historyop::Restore, outcome, detail);
}

std::optional<QString> recordWrite(const Module& target, const Bytes& beforeReply, const std::optional<Bytes>& beforeCloud,
                 const BatchBlocks& written, const QString& outcome, const QString& detail)
{
    if (!isOn())
        return std::nullopt;
    const auto was = profile::recordsOfReply(beforeReply, beforeCloud);
    const auto now = recordsOfBlocks(written.base, written.port, written.cloud ? written.cloud : beforeCloud);
    if (was && now)
        return recordWrite(target, *was, *now, outcome, detail);
    return std::nullopt;
}

std::optional<QString> recordSerialWrite(const QString& port, const Bytes& before, const Bytes& written, const QString& outcome,
                       const QString& detail)
{
    if (!isOn())
        return std::nullopt;
    const auto was = profile::recordsOfReply(before, std::nullopt);
    const auto now = profile::recordsOfReply(written, std::nullopt);
    HistoryEntry e;
    if (was && now)
        e.changes = changesBetween(*was, *now);
    // The MAC the module answers under, when its block names one.
    if (const auto& records = now ? now : was) {
        const auto mac = MacAddress::parse(records->base.UserMAC);
        if (mac && !mac->isOwnMacMarker() && !mac->isNull())
            e.mac = QString::fromStdString(mac->text());
    }
    e.address = port;
    e.operation = writeOperation(e.changes);
    e.outcome = outcome;
    e.detail = detail;
    return record(e);
}

std::optional<QString> recordCommandLine(const Module& target, std::uint8_t code, const QString& outcome, const QString& detail)
{
    if (!isOn())
        return std::nullopt;
    HistoryEntry e;
    e.mac = target.macText();
    e.address = target.answerAddress();
    e.operation = code == CmdRestart        ? QLatin1String(historyop::Restart)
                  : code == CmdFactoryReset ? QLatin1String(historyop::FactoryReset)
                                            : QStringLiteral("command %1").arg(code);
    e.outcome = outcome;
    e.detail = detail;
    return record(e);
}

void recordCommand(const Module& target, std::uint8_t code, const QString& outcome, const QString& detail)
{
    (void)recordCommandLine(target, code, outcome, detail);
}

// These keys are separate from the interface language. There is no default, so a compiler can
// point out a verdict added later; a value outside the enum gives an empty key.
QString upgradeVerdictKey(UpgradeVerdict verdict)
{
    switch (verdict) {
    case UpgradeVerdict::Succeeded: return QStringLiteral("succeeded");
    case UpgradeVerdict::Failed: return QStringLiteral("failed");
    case UpgradeVerdict::Mismatch: return QStringLiteral("mismatch");
    case UpgradeVerdict::TimedOut: return QStringLiteral("timed-out");
    case UpgradeVerdict::Cancelled: return QStringLiteral("cancelled");
    case UpgradeVerdict::ServedOther: return QStringLiteral("served-other");
    case UpgradeVerdict::Abandoned: return QStringLiteral("abandoned");
    }
    return {};
}

namespace {

struct AwaitedUpgrade {
    int before = 0;
    int asked = 0;
    std::optional<HistoryEntry> line;  // a "succeeded" that waits for the version it came back with
};

std::map<MacAddress, AwaitedUpgrade>& awaitedUpgrades()
{
    static std::map<MacAddress, AwaitedUpgrade> awaited;
    return awaited;
}

QString versionText(int version)
{
    return version > 0 ? QString::number(version) : QStringLiteral("not known");
}

}  // namespace

std::optional<QString> recordUpgrade(const Module& target, int versionBefore, const UpgradeImage* image,
                                     const QString& verdict, const QString& detail, int versionAfter)
{
    if (!isOn())
        return std::nullopt;
    auto& awaited = awaitedUpgrades();
    const auto it = awaited.find(target.mac);
    HistoryEntry e;
    e.mac = target.macText();
    e.address = target.ip;
    e.operation = QLatin1String(historyop::Upgrade);
    HistoryChange firmware;
    firmware.field = QStringLiteral("firmware");
    firmware.before = versionText(it != awaited.end() && it->second.before > 0 ? it->second.before : versionBefore);
    firmware.after = versionText(it != awaited.end() ? it->second.asked : versionAfter);
    e.changes.append(firmware);
    if (image) {
        e.imageFile = image->path;
        e.imageSize = image->size;
        e.imageSha256 = image->sha256Hex();
    }
    e.outcome = verdict;
    e.detail = detail;
    if (it != awaited.end() && verdict == upgradeVerdictKey(UpgradeVerdict::Succeeded)) {
        it->second.line = e;
        return std::nullopt;
    }
    if (it != awaited.end())
        awaited.erase(it);
    return record(e);
}

void expectUpgrade(const MacAddress& mac, int versionBefore, int versionAsked)
{
    awaitedUpgrades()[mac] = AwaitedUpgrade{versionBefore, versionAsked, std::nullopt};
}

std::optional<QString> settleUpgrade(const MacAddress& mac, int versionReached)
{
    auto& awaited = awaitedUpgrades();
    const auto it = awaited.find(mac);
    if (it == awaited.end())
        return std::nullopt;
    const AwaitedUpgrade a = it->second;
    awaited.erase(it);
    if (!a.line)
        return std::nullopt;
    HistoryEntry e = *a.line;
    if (versionReached != a.asked) {
        e.outcome = versionReached > 0 ? QStringLiteral("other-version") : QStringLiteral("unconfirmed");
        e.detail = versionReached > 0
                       ? QStringLiteral("the module came back with version %1, not %2").arg(versionReached).arg(a.asked)
                       : QStringLiteral("the module took the image but was not found again with version %1")
                             .arg(a.asked);
    }
    return record(e);
}

}  // namespace p7::history
