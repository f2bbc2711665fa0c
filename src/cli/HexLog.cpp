// SPDX-License-Identifier: GPL-3.0-or-later
#include "HexLog.h"

#include "CtlOutput.h"

#include "DataStreamLines.h"
#include "Unit_Udp.h"

namespace p7ctl {

namespace {

// The signals name the peer first, while DatagramLogLines takes the local end first, so addresses
// and ports change places here. Mixing them up would still compile, as both ends have the same
// types.
void printDatagram(const p7::Bytes& bytes, const QString& peerIP, const QString& localIP,
                   quint16 peerPort, quint16 localPort, p7::StreamDirection direction)
{
    for (const p7::DataStreamLine& line : p7::DatagramLogLines(
             bytes, localIP.toStdString(), localPort, peerIP.toStdString(), peerPort, direction))
        printMessage(QString::fromStdString(line.text));
}

}  // namespace

void attachHexLog(p7::TUdpSvr& udp)
{
    // The signals carry no direction, so each gets its own lambda that adds it. Datagrams sent
    // before this call are not logged, and a second call would print each one twice. With udp as
    // the context object, the connections end with it.
    QObject::connect(&udp, &p7::TUdpSvr::OnRawSent, &udp,
                     [](const p7::Bytes& bytes, const QString& peerIP, const QString& localIP,
                        quint16 peerPort, quint16 localPort) {
                         printDatagram(bytes, peerIP, localIP, peerPort, localPort,
                                       p7::StreamDirection::Sent);
                     });
    QObject::connect(&udp, &p7::TUdpSvr::OnRawReceived, &udp,
                     [](const p7::Bytes& bytes, const QString& peerIP, const QString& localIP,
                        quint16 peerPort, quint16 localPort) {
                         printDatagram(bytes, peerIP, localIP, peerPort, localPort,
                                       p7::StreamDirection::Received);
                     });
}

}  // namespace p7ctl
