// SPDX-License-Identifier: GPL-3.0-or-later
// A "p7sim udp" process of the test's own (in a namespace of the lab, or here on loopback), its
// state file, and a PC-side socket that keeps what it hears.
#pragma once

#include "EventLoopWait.h"

#include "Unit_Public.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <memory>
#include <ostream>
#include <vector>

// Failures show addresses as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace simtest {

constexpr int WaitMs = 5000;  // only ever reached when something is wrong

class SimProcess {
public:
    // "p7sim udp ARGS --state FILE"; inside the namespace ns when it is not empty.
    explicit SimProcess(const QStringList& args, const QString& ns = {})
    {
        statePath_ = dir_.filePath("state.json");
        QStringList argv = QStringList{"udp"} + args + QStringList{"--state", statePath_};
        if (ns.isEmpty()) {
            process_.start(QStringLiteral(P7SIM_PATH), argv);
        } else {
            process_.start("ip", QStringList{"netns", "exec", ns, QStringLiteral(P7SIM_PATH)} + argv);
        }
        // The state file appears once the sockets are bound.
        started_ = process_.waitForStarted(WaitMs) &&
                   p7test::waitFor([&] { return QFile::exists(statePath_) ||
                                                 process_.state() == QProcess::NotRunning; }, WaitMs) &&
                   QFile::exists(statePath_);
    }
    ~SimProcess()
    {
        process_.terminate();
        if (!process_.waitForFinished(WaitMs))
            process_.kill();
        process_.waitForFinished(WaitMs);
    }
    bool started() const { return started_; }
    const QString& statePath() const { return statePath_; }
    QString errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

    QJsonObject state() const
    {
        QFile file(statePath_);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }
    // By its MAC as the state writes it: "02 00 00 00 01 01".
    QJsonObject module(const QString& mac) const
    {
        for (const QJsonValue& m : state().value("modules").toArray())
            if (m.toObject().value("mac").toString() == mac)
                return m.toObject();
        return {};
    }
    int count(const QString& mac, const char* kind) const
    {
        return module(mac).value("counts").toObject().value(QLatin1String(kind)).toInt(-1);
    }

private:
    QTemporaryDir dir_;
    QString statePath_;
    QProcess process_;
    bool started_ = false;
};

struct Heard {
    p7::Bytes bytes;
    QString from;
    quint16 fromPort = 0;
};

// The PC's side: one socket on one address that keeps every datagram it receives.
class PcSocket {
public:
    explicit PcSocket(const QString& address)
    {
        bound_ = socket_.bind(QHostAddress(address), 0);
        QObject::connect(&socket_, &QUdpSocket::readyRead, [this] {
            while (socket_.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket_.receiveDatagram();
                const QByteArray data = d.data();
                heard.push_back({p7::Bytes(data.begin(), data.end()), d.senderAddress().toString(),
                                 static_cast<quint16>(d.senderPort())});
            }
        });
    }
    bool bound() const { return bound_; }
    bool send(const p7::Bytes& bytes, const QString& to, quint16 port)
    {
        return socket_.writeDatagram(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<qint64>(bytes.size()), QHostAddress(to), port) ==
               static_cast<qint64>(bytes.size());
    }
    // Until count datagrams in all have been heard.
    bool waitForDatagrams(std::size_t count)
    {
        return p7test::waitFor([&] { return heard.size() >= count; }, WaitMs);
    }

    std::vector<Heard> heard;

private:
    QUdpSocket socket_;
    bool bound_ = false;
};

}  // namespace simtest
