// SPDX-License-Identifier: GPL-3.0-or-later
// What one /probe asks for, read from its parameters: one module by its MAC or its address, the
// modules of a site the exporter was started with, or those of a range of addresses; and whether
// each is read (read=1), which a factory-login check needs. Everything is checked before a
// datagram is sent: a bad parameter gives the reason for a 400.
#pragma once

#include "MacAddress.h"
#include "Module.h"
#include "RangeSearch.h"

#include <QMap>
#include <QString>
#include <QUrlQuery>

#include <optional>
#include <variant>
#include <vector>

namespace p7::exporter {

// A probe's addresses are at most this many: a larger range is a scrape no interval can hold.
inline constexpr std::uint64_t MaxProbeAddresses = RangeAskAbove;

struct ProbeSpec {
    enum class Kind { Mac, Address, Site, Range };
    Kind kind = Kind::Mac;
    QString asked;                    // the parameter's value as given
    std::optional<MacAddress> mac;    // Kind::Mac
    std::optional<Ipv4Address> address;  // Kind::Address
    std::vector<RangeEntry> entries;  // what is searched by unicast beside the broadcast
    std::vector<Ipv4Range> ranges;    // the addresses whose modules belong to the probe
    QString site;                     // Kind::Site
    bool read = false;

    bool matches(const Module& module) const;
};

struct ProbeContext {
    RangeScope scope;
    QMap<QString, std::vector<RangeEntry>> sites;  // the sites the exporter serves, by name
    bool chinese = false;
};

// The spec, or why the parameters are refused.
std::variant<ProbeSpec, QString> parseProbeQuery(const QUrlQuery& query, const ProbeContext& context);

}  // namespace p7::exporter
