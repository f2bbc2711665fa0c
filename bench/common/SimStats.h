// SPDX-License-Identifier: GPL-3.0-or-later
// What the search benchmarks read of the simulators: the steady clock (shared by every process
// and network namespace of the machine) and the replies the p7sim udp processes say they sent.
#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace benchsim {

inline std::int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct SimStats {
    std::int64_t repliesSent = 0;
    std::int64_t lastReplySentNs = 0;
};

// The sum over the state files of p7sim udp (--state); a file not yet written counts nothing.
inline SimStats readSimStats(const QStringList& paths)
{
    SimStats total;
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
        total.repliesSent += static_cast<std::int64_t>(o.value("repliesSent").toDouble());
        total.lastReplySentNs = std::max(total.lastReplySentNs,
                                         static_cast<std::int64_t>(o.value("lastReplySentNs").toDouble()));
    }
    return total;
}

}  // namespace benchsim
