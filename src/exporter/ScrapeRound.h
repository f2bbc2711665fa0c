// SPDX-License-Identifier: GPL-3.0-or-later
// One round of scrapes: the probes that wait when it starts share one broadcast search (with the
// unicast search of their addresses beyond the PC's networks, paced like every range search),
// then one batch of reads of the modules that a probe or the fleet file needs read. Rounds run
// one after another on the exporter's one UDP service, so scrapes never race for its answers.
// It only searches and reads: nothing is ever written to a module.
#pragma once

#include "ProbeQuery.h"

#include "FleetFile.h"
#include "Module.h"
#include "ModuleRequest.h"
#include "SharedAnswers.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <map>
#include <optional>
#include <vector>

namespace p7 {
class ModuleBatch;
class RangeSearch;
class TUdpSvr;
}  // namespace p7

namespace p7::exporter {

struct ModuleRead {
    bool over = false;
    bool answered = false;
    bool loginRejected = false;
    bool factoryLoginRejected = false;  // it was asked with the factory login, and refused it
    std::optional<ParamReply> reply;
};

struct RoundPlan {
    std::vector<ProbeSpec> probes;
    const FleetFile* fleet = nullptr;
    int searchWaitMs = 1000;  // the broadcast's answer wait
    int readWaitMs = 1000;    // a read's answer wait
    int rangePerSecond = DefaultRangeRequestsPerSecond;
    RangeScope scope;         // the PC's networks, as the range search checks its entries
};

class ScrapeRound : public QObject {
    Q_OBJECT
public:
    ScrapeRound(TUdpSvr& udp, RoundPlan plan, QObject* parent = nullptr);
    ~ScrapeRound() override;

    void start();

    // As far as the round has got: the modules found so far (one per MAC), their reads.
    const QList<Module>& found() const { return found_; }
    const SharedAnswers& shared() const { return shared_; }
    const ModuleRead* readOf(const MacAddress& mac) const;
    bool searchOver() const { return searchOver_; }
    bool isOver() const { return over_; }
    bool couldSearch() const { return couldSearch_; }
    const RoundPlan& plan() const { return plan_; }

signals:
    void finished();

private:
    void onFound(const Module& module);
    void endSearchIfDone();
    void endSearch();
    void startReads();
    bool needsRead(const Module& module) const;
    bool allMacsFound() const;

    TUdpSvr& udp_;
    RoundPlan plan_;
    QList<Module> found_;
    SharedAnswers shared_;
    std::map<std::uint64_t, ModuleRead> reads_;  // by MAC key
    QTimer searchTimer_;
    RangeSearch* range_ = nullptr;
    ModuleBatch* batch_ = nullptr;
    int savedAnswerWaitMs_ = 0;
    bool broadcastOver_ = false;
    bool searchOver_ = false;
    bool over_ = false;
    bool couldSearch_ = true;
};

}  // namespace p7::exporter
