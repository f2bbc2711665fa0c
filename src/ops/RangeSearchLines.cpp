// SPDX-License-Identifier: GPL-3.0-or-later
#include "RangeSearchLines.h"

#include "Plurals.h"
#include "RangeLineTexts.h"

namespace p7 {

namespace {

// "Plant 2: 10.2.0.0/24" or the entry alone.
QString entryName(const RangeEntry& e, bool chinese)
{
    if (e.site.isEmpty())
        return e.text;
    return rangeLineText(RangeLineText::EntryOfSite, chinese).arg(e.text, e.site);
}

}  // namespace

QString AddressEntryErrorText(AddressEntryError error, bool chinese)
{
    switch (error) {
    case AddressEntryError::Empty: return rangeLineText(RangeLineText::Empty, chinese);
    case AddressEntryError::NotAnAddress:
        return rangeLineText(RangeLineText::NotAddress, chinese);
    case AddressEntryError::Backwards: return rangeLineText(RangeLineText::Reversed, chinese);
    case AddressEntryError::BadPrefix:
        return rangeLineText(RangeLineText::NotSubnet, chinese);
    case AddressEntryError::TooLarge:
        return rangeLineText(RangeLineText::TooLarge, chinese);
    }
    return {};
}

QString RefusedEntryLine(const RefusedEntry& r, bool chinese)
{
    QString why;
    switch (r.why) {
    case EntryRefusal::Malformed: why = AddressEntryErrorText(r.error, chinese); break;
    case EntryRefusal::OwnAddress: why = rangeLineText(RangeLineText::OwnAddress, chinese); break;
    case EntryRefusal::Loopback:
        why = rangeLineText(RangeLineText::Loopback, chinese);
        break;
    case EntryRefusal::NotLoopback:
        why = rangeLineText(RangeLineText::DemoLoopbackOnly, chinese);
        break;
    case EntryRefusal::NotUnicast:
        why = rangeLineText(RangeLineText::NoModuleAddress, chinese);
        break;
    }
    return rangeLineText(RangeLineText::EntrySkipped, chinese).arg(entryName(r.entry, chinese), why);
}

QString RangeNoteLine(const RangeNote& n, bool chinese)
{
    const QString entry = entryName(n.entry, chinese);
    switch (n.kind) {
    case RangeNote::Kind::NoRoute:
        return rangeLineText(RangeLineText::NoRoute, chinese)
            .arg(entry, n.address, n.detail.isEmpty() ? rangeLineText(RangeLineText::Unreachable, chinese) : n.detail);
    case RangeNote::Kind::NoBinding:
        return rangeLineText(RangeLineText::UnusedBinding, chinese).arg(entry, n.address, n.detail);
    case RangeNote::Kind::OnPcNetwork:
        return rangeLineText(RangeLineText::OwnNetwork, chinese).arg(entry);
    }
    return {};
}

QString DurationText(std::int64_t ms, bool chinese)
{
    const std::int64_t seconds = (ms + 999) / 1000;
    if (seconds < 60)
        return rangeLineText(RangeLineText::Seconds, chinese).arg(seconds);
    if (seconds % 60 == 0)
        return rangeLineText(RangeLineText::Minutes, chinese).arg(seconds / 60);
    return rangeLineText(RangeLineText::MinutesSeconds, chinese).arg(seconds / 60).arg(seconds % 60);
}

QString RangeStartLine(std::uint64_t addresses, int perSecond, std::int64_t ms, bool chinese)
{
    return rangeLineText(RangeLineText::Searching, chinese)
        .arg(addresses)
        .arg(perSecond)
        .arg(DurationText(ms, chinese));
}

QString RangeEndLine(const RangeSummary& s, bool chinese)
{
    if (s.noBinding)
        return rangeLineText(RangeLineText::NoBinding, chinese);
    QString line = s.cancelled ? rangeLineText(RangeLineText::Cancelled, chinese)
                               : rangeLineText(RangeLineText::Done, chinese);
    line = line.arg(s.sent).arg(s.found);
    if (s.unreachable > 0)
        line += rangeLineText(RangeLineText::WithoutRoute, chinese).arg(s.unreachable);
    return chinese ? line : EnglishSingularAfterOne(line);
}

QString RangeNothingBackLine(bool chinese)
{
    return rangeLineText(RangeLineText::NoneAnswered, chinese);
}

QString LargeRangeQuestion(std::uint64_t addresses, std::int64_t ms, bool chinese)
{
    return rangeLineText(RangeLineText::Confirm, chinese).arg(addresses).arg(DurationText(ms, chinese));
}

QString OffSegmentUpgradeText(bool chinese)
{
    return rangeLineText(RangeLineText::UpgradeAcrossRouter, chinese);
}

}  // namespace p7
