// SPDX-License-Identifier: GPL-3.0-or-later
// The page one /probe answers: what its round found of the modules it asked for, as far as the
// round got before the scrape's time ran out.
#pragma once

#include "ProbeQuery.h"

#include <QByteArray>

namespace p7::exporter {

class ScrapeRound;

struct ProbeOutcome {
    double seconds = 0;
    bool cutShort = false;  // the scrape's time ran out before the round was over
};

// round is null when the probe never got one (its time ran out while it waited for its turn).
QByteArray probePage(const ProbeSpec& spec, const ScrapeRound* round, const ProbeOutcome& outcome);

}  // namespace p7::exporter
