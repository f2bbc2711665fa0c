// SPDX-License-Identifier: GPL-3.0-or-later
// One operation on many modules at once, for the window and p7ctl alike: every module's requests
// go to the UDP service together, which paces them on the LAN and hands each module its own
// answers; the batch collects one outcome per module. A module whose step cannot start is
// skipped with its reason; a cancel stops what has not left yet.
#pragma once

#include "BatchSource.h"
#include "ModuleRequest.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

namespace p7 {

class TUdpSvr;

// The blocks a write puts on a module, built on the reply it gave to the read before.
struct BatchBlocks {
    Bytes base;
    Bytes port;
    std::optional<Bytes> cloud;
};
// Builds them, or says why this module is skipped.
using BlockBuilder = std::function<std::variant<BatchBlocks, QString>(const ModuleTarget&, const ParamReply&)>;

class ModuleBatch : public BatchSource {
    Q_OBJECT
public:
    // The batch may outlive the service when both belong to one owner (the service is a member,
    // the batch a child): so it never touches the service on its way out. Qt drops its connections.
    ModuleBatch(TUdpSvr& udp, std::vector<ModuleTarget> targets, QObject* parent = nullptr);

    // One command to each module (restart, factory reset).
    void runCommand(std::uint8_t code, int waitMs);
    // Reads each module, builds its blocks on its own reply and writes them.
    void runReadThenWrite(BlockBuilder build, int waitMs);
    // A module that has not been sent anything yet is skipped; what has left runs to its end.
    void cancel() override;

private:
    void onRequestDone(const RequestResult& result);
    void finishItem(int index, BatchOutcome outcome, SkipReason skip = SkipReason::None,
                    const QString& detail = {});
    void track(RequestId id, int index);
    void finishIfEmpty();

    TUdpSvr& udp_;
    std::unordered_map<RequestId, int> itemOf_;  // the request each module waits on now
    BlockBuilder build_;
    int waitMs_ = 0;
    bool cancelled_ = false;
};

// The outcome of a request, for a batch's item.
BatchOutcome BatchOutcomeOf(RequestOutcome outcome);

}  // namespace p7
