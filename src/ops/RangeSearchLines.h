// SPDX-License-Identifier: GPL-3.0-or-later
// What a range search says, in the language asked: the same lines in the window's operation log
// and on p7ctl's standard error.
#pragma once

#include "RangeSearch.h"

#include <QString>

namespace p7 {

// "10.2.0.300: not an address; nothing sent for it", with the site when a site keeps it.
QString RefusedEntryLine(const RefusedEntry& refused, bool chinese);
// Why one entry is malformed, without the entry.
QString AddressEntryErrorText(AddressEntryError error, bool chinese);
// One line per entry for the addresses without a route, or left to the broadcast.
QString RangeNoteLine(const RangeNote& note, bool chinese);
// Before the first request: how many addresses, at what pace, about how long.
QString RangeStartLine(std::uint64_t addresses, int requestsPerSecond, std::int64_t ms, bool chinese);
// After the answer wait: what was sent and how many answered.
QString RangeEndLine(const RangeSummary& summary, bool chinese);
// Requests went out and nothing came back: the one reason worth knowing.
QString RangeNothingBackLine(bool chinese);
// The question before a search of more than RangeAskAbove addresses.
QString LargeRangeQuestion(std::uint64_t addresses, std::int64_t ms, bool chinese);
// "about 3 min 25 s"
QString DurationText(std::int64_t ms, bool chinese);

// A firmware upgrade of a module that is on none of the PC's segments: why it cannot be done
// from here, and what to do instead.
QString OffSegmentUpgradeText(bool chinese);

}  // namespace p7
