// SPDX-License-Identifier: GPL-3.0-or-later
// The page one /probe answers: what its round found of the modules it asked for, as far as the
// round got before the scrape's time ran out.
#pragma once

#include "ProbeQuery.h"

#include "ScrapeRound.h"

#include <QByteArray>

#include <map>

namespace p7::exporter {


struct ProbeOutcome {
    double seconds = 0;
    bool cutShort = false;  // the scrape's time ran out before the round was over
};

// The last read of each module that answered one, by MAC key, with when it was read (ms since the
// epoch): a probe cut short before its round's read shows the one before, if recent.
using EarlierReads = std::map<std::uint64_t, std::pair<ModuleRead, qint64>>;
inline constexpr qint64 EarlierReadMaxAgeMs = 5 * 60 * 1000;

// round is null when the probe never got one (its time ran out while it waited for its turn).
QByteArray probePage(const ProbeSpec& spec, const ScrapeRound* round, const ProbeOutcome& outcome,
                     const EarlierReads& earlier = {});

}  // namespace p7::exporter
