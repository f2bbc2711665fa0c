// SPDX-License-Identifier: GPL-3.0-or-later
// A search beyond the broadcast, which ends at the first router: the search request sent by
// unicast to every address of the entries a person typed or a site keeps, one request per
// address, paced (100 a second unless set otherwise: industrial networks are fragile). What
// answers is listed by the UDP service like any other module, with its route to its own address
// and its site. The window's dialog, its Search of the ticked sites and p7ctl's --range and
// --site all run this.
#pragma once

#include "Ipv4.h"
#include "RouteLookup.h"
#include "SendPacer.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <vector>

namespace p7 {

class TUdpSvr;

inline constexpr int DefaultRangeRequestsPerSecond = 100;
inline constexpr int MaxRangeRequestsPerSecond = 1000;
// Up to a /22 a search starts at once; a larger one is asked about first.
inline constexpr std::uint64_t RangeAskAbove = 1024;

// One entry as written ("10.2.0.20-80"), and the site that keeps it (empty: typed in).
struct RangeEntry {
    QString text;
    QString site;
    bool operator==(const RangeEntry&) const = default;
};

// Entries written as one text: split at commas, semicolons and line ends (blanks inside an
// entry are allowed, "10.2.0.20 - 80"); empty pieces dropped.
QStringList SplitRangeEntries(const QString& text);

enum class EntryRefusal {
    Malformed,    // error tells how
    OwnAddress,   // the PC's own address
    Loopback,     // in 127.0.0.0/8, outside a loopback scope (the demo)
    NotLoopback,  // outside 127.0.0.0/8, in a loopback scope
    NotUnicast,   // 0.0.0.0/8, multicast or the limited broadcast: no module's address
};

struct RefusedEntry {
    RangeEntry entry;
    EntryRefusal why = EntryRefusal::Malformed;
    AddressEntryError error = AddressEntryError::Empty;
};

struct RangePart {
    RangeEntry entry;
    Ipv4Range range;
    bool single = false;  // one address: it may be a subnet's broadcast (10.2.0.255)
};

struct RangePlan {
    std::vector<RangePart> parts;
    std::vector<RefusedEntry> refused;
    std::uint64_t addresses = 0;  // in the parts
};

// Where the search runs: the PC's addresses with their networks, and whether the scope is one
// on loopback (the demo's).
struct RangeScope {
    std::vector<Ipv4Subnet> networks;
    bool loopback = false;
};

// Each entry parsed and checked; a refused one is named with its reason and the rest go on.
// Every address is in one part at most: what an earlier entry names already is left out of a
// later one (an entry all of whose addresses came before adds no part).
RangePlan PlanRangeSearch(const std::vector<RangeEntry>& entries, const RangeScope& scope);

// The spacing of a search's requests at that rate: whole milliseconds, rounded up.
int RangeSpacingMs(int requestsPerSecond);
// How long a search of that many addresses takes: the pacing it keeps, then the answer wait.
std::int64_t RangeSearchMs(std::uint64_t addresses, int requestsPerSecond, int answerWaitMs);

// Said once per entry at most, however many of its addresses it concerns.
struct RangeNote {
    enum class Kind {
        NoRoute,      // the system has no route to the address
        NoBinding,    // the route leaves by an address the service has no binding on
        OnPcNetwork,  // left to the broadcast search, which covers the PC's own networks
    };
    Kind kind = Kind::NoRoute;
    RangeEntry entry;
    QString address;  // the first address concerned
    QString detail;   // the system's reason, or the source address it would use
};

struct RangeSummary {
    std::uint64_t addresses = 0;    // in the plan
    std::uint64_t sent = 0;         // requests that left
    std::uint64_t unreachable = 0;  // addresses without a route or a binding
    int found = 0;                  // modules that answered by their own address
    bool cancelled = false;
    bool noBinding = false;         // the PC has no address to search from
};

class RangeSearch : public QObject {
    Q_OBJECT
public:
    explicit RangeSearch(TUdpSvr& udp, QObject* parent = nullptr);

    // 1 to MaxRangeRequestsPerSecond; for the next start.
    void setRequestsPerSecond(int perSecond);
    int requestsPerSecond() const { return perSecond_; }
    // Addresses on the PC's own networks are left to the broadcast search that runs beside it.
    void setSkipPcNetworks(bool skip) { skipPcNetworks_ = skip; }
    // Which local address the system sends from (tests hand in their own).
    void setSourceFinder(SourceFinder finder) { findSource_ = std::move(finder); }

    // Cancels a search still running, then searches the plan's addresses. Every signal comes
    // from the event loop, after start has returned.
    void start(RangePlan plan);
    // Nothing more is sent; finished follows at once.
    void cancel();
    bool isRunning() const { return running_; }
    // Modules that answered by their own address so far.
    int found() const { return summary_.found; }
    // Requests still to send and the answer wait.
    std::int64_t remainingMs() const;

signals:
    // Addresses dealt with (sent or passed over) of all.
    void progress(quint64 done, quint64 total);
    void noted(const p7::RangeNote& note);
    void finished(const p7::RangeSummary& summary);

private:
    // Runs through the addresses that are passed over, up to a turn's share, and posts the next
    // one to send to the pacer.
    void step();
    void sendNext(const QString& local, Ipv4Address address, std::size_t part);
    // The binding that reaches address, or empty after a note.
    QString bindingFor(Ipv4Address address, std::size_t part);
    void note(RangeNote::Kind kind, std::size_t part, Ipv4Address address, const QString& detail);
    void allSent();
    void finish(bool cancelled);

    TUdpSvr& udp_;
    int perSecond_ = DefaultRangeRequestsPerSecond;
    bool skipPcNetworks_ = false;
    SourceFinder findSource_ = SystemSourceFor;
    SendPacer* pacer_ = nullptr;
    QTimer stepTimer_;
    QTimer answerTimer_;

    RangePlan plan_;
    std::vector<Ipv4Subnet> bindings_;  // the service's binding addresses, with their networks
    std::vector<bool> partNoted_;
    std::size_t part_ = 0;
    std::uint64_t index_ = 0;  // within the part
    std::uint64_t done_ = 0;
    RangeSummary summary_;
    bool running_ = false;
    bool sending_ = false;  // a request waits in a pacer
    quint64 run_ = 0;       // counts finished searches: a late callback of an earlier one is ignored
};

}  // namespace p7

Q_DECLARE_METATYPE(p7::RangeNote)
Q_DECLARE_METATYPE(p7::RangeSummary)
