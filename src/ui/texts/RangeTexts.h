// SPDX-License-Identifier: GPL-3.0-or-later
// The window's texts of address searches and sites, in both languages. The lines a search writes
// to the log are the operations library's (RangeSearchLines.h), shared with p7ctl.
#pragma once

#include <QString>

namespace p7 {

struct TextTableView;

enum class RangeText {
    SearchAddressesButton,  // beside Search Device
    SearchAddressesHint,
    DialogTitle,
    EntriesLabel,
    EntriesName,            // what a screen reader calls the entry field
    EntriesPlaceholder,
    PlanNothing,            // the summary line before anything is typed
    PlanCount,              // %1 addresses, %2 duration, %3 requests a second
    PlanRefused,            // + a refused entry's line
    PlanRefusedMore,        // %1 refused entries beyond those named
    StartButton,
    CancelButton,
    KeepButton,             // keep the entries as a site
    SitesButton,
    CloseButton,
    ProgressName,
    Progress,               // %1 of %2 addresses, %3 found
    Finished,               // %1 requests sent, %2 modules answered
    Cancelled,
    BroadcastBeside,        // after Finished: the PC's own networks went to the broadcast
    LargeTitle,             // the question before a large search
    LargeStart,
    SitesTitle,
    SitesTableName,
    SitesColumnName,
    SitesColumnRanges,
    SitesTickTip,           // tooltip of a site's tick box
    SiteNameLabel,
    SiteRangesLabel,
    SiteAdd,
    SiteRename,
    SiteRemove,
    SitesHint,              // under the table: what a tick does
    SiteNotSaved,           // + why
    SiteEmptyName,
    SiteNameTooLong,        // %1 characters
    SiteNameLineBreak,
    SiteNameTaken,          // %1 name
    SiteNoEntries,
    SiteBadEntry,           // %1 entry, %2 why
    SiteTooMany,            // %1 count
    SitesUnreadable,        // + why
    RowReachedByAddress,    // tooltip of a row: %1 the address it is reached at
    RowSite,                // %1 the site it was found in
    RowUpgradeRefused,      // the log line before an upgrade that cannot be done: + why
    SiteSearchLine,         // %1 ticked sites, %2 their names
    RowMissingSince,        // tooltip of a row found before that no longer answers: %1 HH:MM
    RowNew,                 // tooltip of a row not found by the earlier searches
    RowNotInEffect,         // %1 the address it holds, %2 the one it answers from
    CountMarks,             // after the count under the list: %1 missing, %2 new
};

QString rangeText(RangeText text);
// The table with its language-file keys (TextTable.h).
TextTableView rangeTextTable();

}  // namespace p7
