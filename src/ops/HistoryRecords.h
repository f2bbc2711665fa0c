// SPDX-License-Identifier: GPL-3.0-or-later
// The change history's lines for what the operations do: a write (its fields before and after,
// named an address assignment or a login change when those are all it changed), a command, an
// upgrade. Called where an operation on a module ends; nothing is written until the front end
// has set the history up. Each returns why its line could not be written, when it could not.
#pragma once

#include "ChangeHistory.h"
#include "UpgradeEngine.h"
#include "ModuleBatch.h"
#include "ModuleRequest.h"
#include "RecordFields.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace p7 {

struct UpgradeImage;

namespace history {

// The fields that differ, in the order of the field table; secrets as masks.
QList<HistoryChange> changesBetween(const profile::ModuleRecords& before, const profile::ModuleRecords& after);
// "address" when only the address fields change, "login" when only the login does, else "write".
QString writeOperation(const QList<HistoryChange>& changes);
// The key an ended request's outcome has in the history ("done", "login-rejected", ...).
QString outcomeKey(RequestOutcome outcome);

std::optional<QString> recordWrite(const Module& target, const profile::ModuleRecords& before, const profile::ModuleRecords& after,
                 const QString& outcome, const QString& detail = {});
// What a write of blocks built on a module's reply leaves on it.
profile::ModuleRecords recordsAfterWrite(const ParamReply& before, const BatchBlocks& written);
// The line of a request whose part in an operation has ended, by the one rule every operation's
// requests follow: a read, or a request never sent, changed nothing and leaves none; a command
// leaves its own; a write its fields as read (before) and as written (after), none without them.
std::optional<QString> recordRequest(const RequestResult& result, const std::optional<profile::ModuleRecords>& before = {},
                                     const std::optional<profile::ModuleRecords>& after = {});
// A failed module replaced by a new one (now, as found after its write): "replaced 02 77 00 00 00
// 12 by 02 77 00 00 00 15".
QString replacedText(const MacAddress& oldMac, const MacAddress& newMac);
std::optional<QString> recordReplacement(const MacAddress& oldMac, const Module& now, const QString& outcome);
// A module given back settings it held (a kept backup of its own, or the values a write of its
// history replaced): the line "restore" with what was restored (detail, in English).
std::optional<QString> recordRestore(const Module& now, const QString& outcome, const QString& detail);
// A write of blocks built on the module's reply as a page holds it (130 bytes, and the cloud reply).
std::optional<QString> recordWrite(const Module& target, const Bytes& beforeReply, const std::optional<Bytes>& beforeCloud,
                 const BatchBlocks& written, const QString& outcome, const QString& detail = {});
// A write of blocks over a serial line, on the blocks its read gave (base and port, 130 bytes).
std::optional<QString> recordSerialWrite(const QString& port, const Bytes& before, const Bytes& written, const QString& outcome,
                       const QString& detail = {});
void recordCommand(const Module& target, std::uint8_t code, const QString& outcome, const QString& detail = {});
// The same, and why its line could not be written, when it could not.
std::optional<QString> recordCommandLine(const Module& target, std::uint8_t code, const QString& outcome, const QString& detail = {});
// "succeeded", "failed", "mismatch", "timed-out", "cancelled", "served-other", "abandoned".
QString upgradeVerdictKey(UpgradeVerdict verdict);
// versionBefore: what the module ran, as its search reply said (0: not known). The line reads
// "firmware: 2005 → 2007" (the version asked, when one was: see expectUpgrade, else versionAfter,
// the version it was found again with) with the image's file, size and SHA-256.
std::optional<QString> recordUpgrade(const Module& target, int versionBefore, const UpgradeImage* image,
                                     const QString& verdict, const QString& detail = {}, int versionAfter = 0);

// The next upgrade of this module is to take it from versionBefore to versionAsked: its line
// names both, and a "succeeded" waits for settleUpgrade, which tells the version the module came
// back with. Only that makes it succeeded; another version is "other-version", none found
// "unconfirmed".
void expectUpgrade(const MacAddress& mac, int versionBefore, int versionAsked);
// versionReached 0: the module was not found again. Writes the line that waited, if one does.
std::optional<QString> settleUpgrade(const MacAddress& mac, int versionReached);

}  // namespace history

}  // namespace p7
