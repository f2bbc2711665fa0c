// SPDX-License-Identifier: GPL-3.0-or-later
// One operation on one module or many, for the window and p7ctl alike: every module's requests go
// to the UDP service together, which paces them on the LAN and hands each module its own answers;
// the batch collects one outcome per module. One module is a batch of one. A module whose step
// cannot start is skipped with its reason; a cancel stops what has not left yet.
#pragma once

#include "BatchSource.h"
#include "Module.h"
#include "ModuleRequest.h"
#include "RequestBook.h"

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
using BlockBuilder = std::function<std::variant<BatchBlocks, QString>(const Module&, const ParamReply&)>;

class ModuleBatch : public BatchSource {
    Q_OBJECT
public:
    // The batch may outlive the service when both belong to one owner (the service is a member,
    // the batch a child): so it never touches the service on its way out. Qt drops its connections.
    ModuleBatch(TUdpSvr& udp, std::vector<Module> targets, QObject* parent = nullptr);

    // One command to each module (restart, factory reset).
    void runCommand(std::uint8_t code);
    // Reads each module (the reply is the item's `before`): its reply carries owner as its UserMAC
    // (the module's MAC when null), as after a write that gave it a new one.
    void runRead(const MacAddress& owner = {});
    // Reads each module, builds its blocks on its own reply and writes them. Blocks that never
    // carry the cloud block need no cloud reply: each read then ends with the parameter reply.
    void runReadThenWrite(BlockBuilder build, CloudReply cloud = CloudReply::Awaited);
    // A module that has not been sent anything yet is skipped; what has left runs to its end.
    void cancel() override;

    // What the outcome does not say: the blocks a stopped write got through, the address that
    // answered instead of the module's, why the answers did not add up.
    QString itemDetail(int index, bool chinese) const override;

signals:
    // A verdict of a module as it comes (the window logs those of a single module).
    void verdict(int index, const p7::Verdict& verdict);

private:
    void onRequestDone(const RequestResult& result);
    void onVerdict(RequestId id, const Module& target, const Verdict& verdict);
    void track(RequestId id, int index);
    void finishIfEmpty();
    // The change history's line of a command or write that went out.
    void recordHistory(int index) override;

    TUdpSvr& udp_;
    std::unordered_map<RequestId, int> itemOf_;  // the request each module waits on now
    BlockBuilder build_;
    MacAddress owner_;
    CloudReply cloud_ = CloudReply::Awaited;
    std::unordered_map<int, BatchBlocks> written_;  // the blocks each module's write carried
    bool cancelled_ = false;
};

}  // namespace p7
