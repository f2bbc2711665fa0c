// SPDX-License-Identifier: GPL-3.0-or-later
// A module given back what it held before one write of its change history: that line's before
// values (its passwords and cloud codes excepted, which the history keeps only as masks) become
// a one-module desired-settings entry, checked as any fleet file is, and go through the same
// preview and apply as a replacement.
#pragma once

#include "BackupReplace.h"
#include "ChangeHistory.h"

#include <QList>
#include <QString>

#include <variant>

namespace p7 {

// The changes of a write's line that can be put back: its before values that are no secret.
// Empty for a line that is no write (a restart, an upgrade, ...), or of no module's MAC.
QList<HistoryChange> restorableChanges(const HistoryEntry& entry);
inline bool offersRestore(const HistoryEntry& entry) { return !restorableChanges(entry).isEmpty(); }

// The entry that puts them back (read: none, so no firmware is asked); why not.
std::variant<Replacement, QString> restoreOf(const HistoryEntry& entry);

// The history's detail of that restore: "restored the settings before the change of TIME".
QString restoredChangeText(const HistoryEntry& entry);

}  // namespace p7
