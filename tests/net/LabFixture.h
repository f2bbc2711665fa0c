// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the tests that run in the network lab (tests/lab/with-lab.sh): simulated modules
// in the lab's module namespaces, a recorder of TUdpSvr's events, and waiting on the event loop.
#pragma once

#include "EventLoopWait.h"
#include "Unit_Udp.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace labtest {

// True when this process runs in the lab's PC namespace and nowhere else.
bool inLab(QString& why);

using p7test::waitFor;

// One p7sim udp process in a lab host's namespace.
class SimHost {
public:
    // extraArgs: more options of p7sim udp (--add-addresses: modules that move take their new address).
    SimHost(const QString& host, const QJsonObject& config, const QStringList& extraArgs = {});
    ~SimHost();
    bool started() const { return started_; }
    QJsonObject state() const;             // the last state file
    QJsonObject module(const QString& mac) const;
    QString errors() const;

private:
    QTemporaryDir dir_;
    QString statePath_;
    std::unique_ptr<QProcess> process_;
    bool started_ = false;
};

struct Sent {
    p7::Bytes bytes;
    QString peerIP, localIP;
    quint16 peerPort, localPort;
    qint64 atMs;
};
struct Received {
    p7::Bytes bytes;
    QString peerIP, localIP;
    quint16 peerPort, localPort;
};
using Found = p7::Module;
struct Params {
    p7::TBaseParam base;
    p7::TarrComParam ports;
    bool fromSerial;
    int kind;
};
struct Cloud {
    p7::TarrCloudParam cloud;
    int kind;
};
struct Message {
    int code;
    QString text;
};

// Everything one TUdpSvr raises, in order.
class Recorder {
public:
    explicit Recorder(p7::TUdpSvr& svr);
    void clear();
    int messages(int code) const;
    std::vector<Found> foundWithMac(const QString& mac) const;

    std::vector<Sent> sent;
    std::vector<Received> received;
    std::vector<Found> found;
    std::vector<Params> params;
    std::vector<Cloud> clouds;
    std::vector<Message> msgs;       // the service's messages and the verdicts requests took
    std::vector<Message> unasked;    // answers no request awaited: code (0 a reply) and sender
    std::vector<p7::RequestResult> done;
    int sequencesFinished = 0;

private:
    QElapsedTimer clock_;
};

// A module of the lab as the PC reaches it by the broadcast: from its binding on the module's
// subnet (10.77.2.1 for 10.77.2.x, else 10.77.1.1) unless local names another.
p7::Module labModule(const QString& ip, const QString& mac, int kind, const QString& local = {});

// A module entry for a p7sim config.
QJsonObject module(const QString& ip, const QString& mac, const QString& kind,
                   std::initializer_list<std::pair<QString, QJsonValue>> extra = {});
QJsonObject config(std::initializer_list<QJsonObject> modules);

p7::Bytes hexBytes(const QString& hex);

}  // namespace labtest
