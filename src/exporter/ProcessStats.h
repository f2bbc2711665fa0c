// SPDX-License-Identifier: GPL-3.0-or-later
// What the exporter's own /metrics tells of its process, under the names every Prometheus
// client library uses (process_cpu_seconds_total, ...). Fields the system does not give are -1.
#pragma once

namespace p7::exporter {

struct ProcessStats {
    double cpuSeconds = -1;
    double residentBytes = -1;
    double virtualBytes = -1;
    double openFds = -1;
    double maxFds = -1;
    double startTimeSeconds = -1;  // since the epoch
};

ProcessStats readProcessStats();

}  // namespace p7::exporter
