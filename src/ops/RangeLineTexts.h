// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of the paced unicast search in the chosen language, for both front ends: why an
// address entry is refused or skipped, the search's progress and end, the upgrade across a router.
#pragma once

#include <QString>

namespace p7 {

struct TextTableView;

enum class RangeLineText {
    EntryOfSite,          // %1 the entry, %2 the site
    Empty,
    NotAddress,
    Reversed,
    NotSubnet,
    TooLarge,
    OwnAddress,
    Loopback,
    DemoLoopbackOnly,
    NoModuleAddress,
    EntrySkipped,         // %1 the entry, %2 why
    NoRoute,              // %1 the entry, %2 address, %3 why
    Unreachable,
    UnusedBinding,        // %1 the entry, %2 address, %3 the PC's address
    OwnNetwork,           // %1 the entry
    Seconds,              // %1 seconds
    Minutes,              // %1 minutes
    MinutesSeconds,       // %1 minutes, %2 seconds
    Searching,            // %1 addresses, %2 the pace, %3 how long
    NoBinding,
    Cancelled,            // %1 requests, %2 modules
    Done,                 // %1 requests, %2 modules
    WithoutRoute,         // %1 how many
    NoneAnswered,
    Confirm,              // %1 addresses, %2 how long
    UpgradeAcrossRouter,
};

QString rangeLineText(RangeLineText id);
QString rangeLineText(RangeLineText id, bool chinese);
// The table with its language-file keys (TextTable.h).
TextTableView rangeLineTextTable();

}  // namespace p7
