// SPDX-License-Identifier: GPL-3.0-or-later
#include "RangeSearch.h"

#include "Unit_Udp.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace p7 {

namespace {

// Addresses passed over in one turn of the event loop (each may ask the routing table).
constexpr std::uint64_t PassOverPerTurn = 256;

const Ipv4Subnet LoopbackNet = Ipv4Subnet::withPrefix(Ipv4Address(0x7F000000u), 8);
const Ipv4Subnet ZeroNet = Ipv4Subnet::withPrefix(Ipv4Address(0), 8);
const Ipv4Subnet MulticastAndAbove = Ipv4Subnet::withPrefix(Ipv4Address(0xE0000000u), 3);

bool overlaps(const Ipv4Range& range, const Ipv4Subnet& net)
{
    return range.first() <= net.broadcast() && net.network() <= range.last();
}

// A subnet has no gaps, so testing both ends covers what lies between.
bool within(const Ipv4Range& range, const Ipv4Subnet& net)
{
    return net.contains(range.first()) && net.contains(range.last());
}

// The addresses of range that covered does not hold yet, as ranges in order; covered (disjoint
// ranges, first to last, by first address) takes range in. Each address is so asked once,
// however many entries name it.
std::vector<Ipv4Range> takeUncovered(std::map<std::uint32_t, std::uint32_t>& covered, const Ipv4Range& range)
{
    const std::uint32_t first = range.first().value(), last = range.last().value();
    std::vector<Ipv4Range> pieces;
    std::uint64_t next = first;
    auto it = covered.upper_bound(first);
    if (it != covered.begin())
        --it;
    for (; it != covered.end() && it->first <= last && next <= last; ++it) {
        if (it->second < next)
            continue;
        if (it->first > next)
            pieces.emplace_back(Ipv4Address(std::uint32_t(next)), Ipv4Address(it->first - 1));
        next = std::uint64_t(it->second) + 1;
    }
    if (next <= last)
        pieces.emplace_back(Ipv4Address(std::uint32_t(next)), Ipv4Address(last));
    std::uint32_t lo = first, hi = last;
    auto m = covered.upper_bound(lo);
    if (m != covered.begin() && std::uint64_t(std::prev(m)->second) + 1 >= lo)
        m = std::prev(m);
    while (m != covered.end() && std::uint64_t(m->first) <= std::uint64_t(hi) + 1) {
        lo = std::min(lo, m->first);
        hi = std::max(hi, m->second);
        m = covered.erase(m);
    }
    covered[lo] = hi;
    return pieces;
}

}  // namespace

QStringList SplitRangeEntries(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\r\\n]+"));
    QStringList entries;
    for (const QString& piece : text.split(separators, Qt::SkipEmptyParts))
        if (const QString entry = piece.trimmed(); !entry.isEmpty())
            entries << entry;
    return entries;
}

RangePlan PlanRangeSearch(const std::vector<RangeEntry>& entries, const RangeScope& scope)
{
    RangePlan plan;
    std::map<std::uint32_t, std::uint32_t> covered;
    for (const RangeEntry& e : entries) {
        const auto parsed = ParseAddressEntry(e.text.toStdString());
        if (const auto* error = std::get_if<AddressEntryError>(&parsed)) {
            plan.refused.push_back({e, EntryRefusal::Malformed, *error});
            continue;
        }
        const Ipv4Range range = std::get<AddressEntry>(parsed).range;
        const bool single = range.size() == 1;
        std::optional<EntryRefusal> why;
        if (scope.loopback && !within(range, LoopbackNet))
            why = EntryRefusal::NotLoopback;
        else if (!scope.loopback && overlaps(range, LoopbackNet))
            why = EntryRefusal::Loopback;
        else if (overlaps(range, ZeroNet) || overlaps(range, MulticastAndAbove))
            why = EntryRefusal::NotUnicast;
        else if (single && std::any_of(scope.networks.begin(), scope.networks.end(),
                                       [&](const Ipv4Subnet& n) { return n.address() == range.first(); }))
            why = EntryRefusal::OwnAddress;
        if (why) {
            plan.refused.push_back({e, *why, AddressEntryError::Empty});
            continue;
        }
        // What an earlier entry names already is not asked again.
        for (const Ipv4Range& piece : takeUncovered(covered, range)) {
            plan.parts.push_back({e, piece, single});
            plan.addresses += piece.size();
        }
    }
    return plan;
}

int RangeSpacingMs(int requestsPerSecond)
{
    const int perSecond = std::clamp(requestsPerSecond, 1, MaxRangeRequestsPerSecond);
    // Rounded up: never more requests a second than asked.
    return (1000 + perSecond - 1) / perSecond;
}

std::int64_t RangeSearchMs(std::uint64_t addresses, int requestsPerSecond, int answerWaitMs)
{
    // At the pace the pacer keeps: whole milliseconds apart (800 a second goes as 500).
    return std::int64_t(addresses) * RangeSpacingMs(requestsPerSecond) + answerWaitMs;
}

RangeSearch::RangeSearch(TUdpSvr& udp, QObject* parent) : QObject(parent), udp_(udp)
{
    qRegisterMetaType<p7::RangeNote>();
    qRegisterMetaType<p7::RangeSummary>();
    setRequestsPerSecond(DefaultRangeRequestsPerSecond);
    stepTimer_.setSingleShot(true);
    connect(&stepTimer_, &QTimer::timeout, this, &RangeSearch::step);
    answerTimer_.setSingleShot(true);
    // A coarse timer may end the wait up to a twentieth early: the last answers would be missed.
    answerTimer_.setTimerType(Qt::PreciseTimer);
    connect(&answerTimer_, &QTimer::timeout, this, [this] { finish(false); });
    // Counted while the search runs and its answers are awaited.
    connect(&udp_, &TUdpSvr::OnDeviceFound, this, [this](const Module& module) {
        if (running_ && module.reachedByUnicast())
            ++summary_.found;
    });
}

void RangeSearch::setRequestsPerSecond(int perSecond)
{
    if (running_)
        return;  // the running search keeps its pace
    perSecond_ = std::clamp(perSecond, 1, MaxRangeRequestsPerSecond);
    delete pacer_;
    pacer_ = new SendPacer(RangeSpacingMs(perSecond_), this);
}

std::int64_t RangeSearch::remainingMs() const
{
    if (!running_)
        return 0;
    // This timer runs only once everything has been sent, so its rest is all that is left.
    if (answerTimer_.isActive())
        return answerTimer_.remainingTime();
    // An estimate: each address ahead counts as a request, though some may be passed over without
    // one.
    return RangeSearchMs(plan_.addresses - done_, perSecond_, udp_.answerWaitMs());
}

void RangeSearch::start(RangePlan plan)
{
    // The old search ends with its own summary before the fields below are overwritten.
    if (running_)
        cancel();
    plan_ = std::move(plan);
    partNoted_.assign(plan_.parts.size(), false);
    part_ = 0;
    index_ = 0;
    done_ = 0;
    summary_ = {};
    summary_.addresses = plan_.addresses;
    running_ = true;
    sending_ = false;
    // A new search lists again what an earlier one found (the broadcast search beside it, just
    // begun, forgets them too).
    udp_.ForgetSearchedAddresses();
    udp_.RefreshBindings();
    bindings_ = udp_.bindingNetworks();
    // Only marked here; step() ends the search from the event loop.
    if (bindings_.empty())
        summary_.noBinding = true;
    stepTimer_.start(0);
}

void RangeSearch::cancel()
{
    if (!running_)
        return;
    finish(true);
}

void RangeSearch::finish(bool cancelled)
{
    stepTimer_.stop();
    answerTimer_.stop();
    pacer_->clear();
    udp_.CancelAddressSearches();
    // The running_ flag alone would not stop a late callback once a new search has set it again;
    // the changed number does.
    ++run_;
    running_ = false;
    sending_ = false;
    summary_.cancelled = cancelled;
    emit finished(summary_);
}

void RangeSearch::note(RangeNote::Kind kind, std::size_t part, Ipv4Address address, const QString& detail)
{
    // One flag serves all kinds: after a NoRoute note, a NoBinding of the same entry is only
    // counted in the summary.
    if (partNoted_[part])
        return;
    partNoted_[part] = true;
    emit noted({kind, plan_.parts[part].entry, QString::fromStdString(address.text()), detail});
}

QString RangeSearch::bindingFor(Ipv4Address address, std::size_t part)
{
    // A loopback scope (the demo) has one binding, which reaches all of 127.0.0.0/8.
    if (udp_.scope().IsLoopback())
        return QString::fromStdString(bindings_.front().address().text());
    // An address on a binding's own network needs no route lookup.
    for (const Ipv4Subnet& b : bindings_)
        if (b.contains(address))
            return QString::fromStdString(b.address().text());
    const SourceLookup source = findSource_(address);
    if (source.source.isEmpty()) {
        ++summary_.unreachable;
        note(RangeNote::Kind::NoRoute, part, address, source.error);
        return {};
    }
    // The system's source address must be one of the bindings, since the request is sent through
    // the binding named here.
    for (const Ipv4Subnet& b : bindings_)
        if (QString::fromStdString(b.address().text()) == source.source)
            return source.source;
    ++summary_.unreachable;
    note(RangeNote::Kind::NoBinding, part, address, source.source);
    return {};
}

void RangeSearch::step()
{
    // Reached from the timer and from a send's callback; while a request is waiting, neither may
    // start another.
    if (!running_ || sending_)
        return;
    if (summary_.noBinding) {
        finish(false);
        return;
    }
    const std::uint64_t before = done_;
    std::uint64_t passedOver = 0;
    while (part_ < plan_.parts.size()) {
        const RangePart& p = plan_.parts[part_];
        if (index_ >= p.range.size()) {
            ++part_;
            index_ = 0;
            continue;
        }
        // Tested before index_ moves, so the next turn resumes at the same address. 1000 addresses
        // passed over in a row take four turns: 256, 256, 256 and 232.
        if (passedOver >= PassOverPerTurn) {
            emit progress(done_, plan_.addresses);
            stepTimer_.start(0);
            return;
        }
        const Ipv4Address address = p.range.at(index_++);
        const bool own = std::any_of(bindings_.begin(), bindings_.end(),
                                     [&](const Ipv4Subnet& b) { return b.address() == address; });
        // Stays empty for an address that gets no request, whichever branch decided it.
        QString local;
        if (own) {
            // The PC's own address in a range: passed over without a word.
        } else if (skipPcNetworks_ && std::any_of(bindings_.begin(), bindings_.end(),
                                                  [&](const Ipv4Subnet& b) { return b.contains(address); })) {
            note(RangeNote::Kind::OnPcNetwork, part_, address, {});
        } else {
            local = bindingFor(address, part_);
        }
        if (local.isEmpty()) {
            // Addresses without a request count as done too, so that progress can reach the total.
            ++done_;
            ++passedOver;
            continue;
        }
        sendNext(local, address, part_);
        return;
    }
    // Reports addresses passed over at the end of the plan, which no send will report.
    if (done_ != before)
        emit progress(done_, plan_.addresses);
    allSent();
}

void RangeSearch::sendNext(const QString& local, Ipv4Address address, std::size_t part)
{
    sending_ = true;
    const QString site = plan_.parts[part].entry.site;
    const bool single = plan_.parts[part].single;
    const quint64 run = run_;
    pacer_->post(1, [this, local, address, site, single, run] {
        // The next address is looked for once this request has left the binding's own pacer
        // (a read beside it may hold it back): never more than one waits there.
        auto next = [this, run](bool left) {
            if (run != run_ || !running_)
                return;
            sending_ = false;
            if (left)
                ++summary_.sent;
            ++done_;
            emit progress(done_, plan_.addresses);
            step();
        };
        // The binding's pacer holds the line for this search's own spacing, not its 5 ms: the
        // rate asked is the rate kept.
        if (!udp_.SearchAddress({local, QString::fromStdString(address.text())}, site, single, next,
                                pacer_->spacingMs()))
            next(false);
    });
}

void RangeSearch::allSent()
{
    // A wait already begun is not started afresh.
    if (answerTimer_.isActive())
        return;
    // Nothing left: the answers to what was sent are awaited, nothing else.
    if (summary_.sent == 0) {
        finish(false);
        return;
    }
    // running_ stays true during the wait, so modules that answer are still counted and cancel
    // still works.
    answerTimer_.start(udp_.answerWaitMs());
}

}  // namespace p7
