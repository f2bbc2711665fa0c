// SPDX-License-Identifier: GPL-3.0-or-later
// The network side of p7ctl: one TUdpSvr and the few asynchronous steps every network command is
// made of (search, read one module, send a write sequence or a command and collect the module's
// verdicts). Each step calls back once when it is over; nothing blocks the event loop. Which
// answer belongs to which step is the UDP service's matter, as for the window.
#pragma once

#include "ProfileNames.h"
#include "Unit_Udp.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace p7ctl {

struct FoundDevice {
    QString ip;
    std::string name;  // raw GBK bytes, as the module sent them
    QString mac;       // "00 11 AA BB CC 0F"
    int version = 0;
    int kind = p7::KindNone;
    int binding = 0;
    QString localIp;
};

enum class ReadOutcome { Read, NoAnswer, LoginRejected, ModuleError };

// A parameter reply from the module that was not taken: its UserMAC named another module than
// the one asked.
struct DroppedReply {
    QString sender;
    QString userMac;
};

struct ReadResult {
    ReadOutcome outcome = ReadOutcome::NoAnswer;
    ModuleRecords records;
    p7::Bytes paramReply;               // the 130-byte reply the blocks are built on
    std::optional<p7::Bytes> cloudReply;  // the 50-byte cloud reply, when one came
    QList<DroppedReply> dropped;
};

using Verdict = p7::Verdict;

struct Verdicts {
    QList<Verdict> received;
    int expected = 0;
};

class NetSession : public QObject {
    Q_OBJECT
public:
    // The UDP service works in scope (the real network by default, a demo's loopback scope) and
    // presents login in every command.
    explicit NetSession(int waitMs, p7::NetScope scope = {}, const p7::Login& login = {},
                        QObject* parent = nullptr);

    p7::TUdpSvr& udp() { return udp_; }
    bool portInUse() const { return portInUse_; }

    // Every answer within the wait; with stopAtMac, ends as soon as that module answered.
    void search(const QString& stopAtMac, std::function<void(const QList<FoundDevice>&)> done);
    // The reply is the device's when its UserMAC is owner (the device's MAC when empty).
    void read(const FoundDevice& device, std::function<void(const ReadResult&)> done,
              const QString& owner = {});
    // XB: base, port, cloud when given, restart; XC: base, port, end-write.
    void writeSequence(const FoundDevice& device, const p7::Bytes& base, const p7::Bytes& port,
                       const std::optional<p7::Bytes>& cloud,
                       std::function<void(const Verdicts&)> done);
    // One command, on the port its code and the module's kind call for.
    void command(const FoundDevice& device, std::uint8_t code,
                 std::function<void(const Verdicts&)> done);

    static p7::ModuleTarget targetOf(const FoundDevice& device);

private:
    // Runs done with the result of request id once it ends (at once when nothing could be sent).
    void whenDone(p7::RequestId id, std::function<void(const p7::RequestResult&)> done);

    p7::TUdpSvr udp_;
    int waitMs_;
    bool portInUse_ = false;
};

}  // namespace p7ctl
