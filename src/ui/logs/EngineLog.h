// SPDX-License-Identifier: GPL-3.0-or-later
// The logs' side of the engine: every datagram and serial frame in the data-stream log, and in
// the operation log the line of every message code, every verdict of a module and every answer
// no request awaits. No decision is taken here; a failed binding also shows its message box.
#pragma once

#include "ModuleRequest.h"
#include "Unit_Public.h"

#include <QObject>
#include <QString>

class QWidget;

namespace p7 {

class LogPane;
class SerialExchange;
class TUdpSvr;
struct SerialLogLine;

class EngineLog : public QObject {
    Q_OBJECT
public:
    // window: the parent of the port-in-use box, whose title it takes.
    EngineLog(LogPane* logs, QWidget* window, QObject* parent = nullptr);

    void attach(TUdpSvr* udp, SerialExchange* serial);

public slots:
    void UdpRawSent(const p7::Bytes& bytes, const QString& peerIP, const QString& localIP,
                    quint16 peerPort, quint16 localPort);
    void UdpRawReceived(const p7::Bytes& bytes, const QString& peerIP, const QString& localIP,
                        quint16 peerPort, quint16 localPort);
    void UdpMessage(int code, const QString& text);
    void UdpVerdict(p7::RequestId id, const p7::Module& target, const p7::Verdict& verdict);
    void UdpUnasked(const p7::Bytes& bytes, const QString& peerIP, quint16 peerPort, int code);
    void serialLogLine(const p7::SerialLogLine& line);

signals:
    // A module of another family answered: the pane hides.
    void pageWanted(int page);

private:
    void logDatagram(const Bytes& bytes, const QString& peerIP, const QString& localIP, quint16 peerPort,
                     quint16 localPort, bool sent);
    void showPortInUseBox(const QString& text);

    LogPane* logs_;
    QWidget* window_;
};

}  // namespace p7
