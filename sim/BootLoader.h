// SPDX-License-Identifier: GPL-3.0-or-later
// A module in its boot loader. It waits for the wake datagram that names its MAC, broadcasts
// BOOTP requests until the PC answers, then fetches "firmware.bin" by TFTP from the server
// address of the answer, acknowledges every block and writes what it received to a file.
// Faults on request let the tests see the PC's resends and verdicts. "p7sim boot" runs one;
// "p7sim demo" runs one for all its modules on loopback, ready for the next upgrade after each.
//
// Each event is one line for the log, so a test can follow the module:
//   ready | wake | request | offer CLIENT SERVER FILE | rrq | data N LEN T_MS | ack N |
//   dropped-ack N | sent-error N | done BYTES | error TEXT
#pragma once

#include "UpgradePackets.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUdpSocket>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace p7sim {

using Mac = std::array<std::uint8_t, p7::upgrade::WakeMacLen>;

struct BootOptions {
    std::vector<Mac> macs;  // a wake naming any of them starts a transfer under that MAC
    std::array<std::uint8_t, p7::upgrade::ImageTagLen> tag{};
    std::uint8_t matchFlag = 0;
    QString outPath;
    int bootpIntervalMs = 1000;
    int lingerMs = 2000;
    int timeoutMs = 120000;  // the process ends then (not with rearm)
    int ackDelayMs = 0;      // each acknowledgement waits this long, as a slow flash write would
    // Where it listens and sends. On a loopback address the TFTP end binds the offered address
    // (the module takes the address it was given) and an offer outside loopback is refused.
    p7::upgrade::UpgradePortMap ports;
    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    QHostAddress broadcast = QHostAddress(QHostAddress::Broadcast);  // where requests go
    bool rearm = false;  // after a transfer, wait for the next wake instead of ending
    // The TFTP end binds the address the PC offers, as on loopback, also off loopback: several
    // modules played by one loader each answer from their own address (it must be the host's).
    bool ownAddresses = false;
    // The wake and BOOTP ports are shared with other boot loaders on the host, each of which gets
    // every broadcast: several modules, each its own process with its own address, upgraded at once.
    bool sharePorts = false;
    // faults
    bool noAck = false;
    std::set<int> dropAcks;   // the first acknowledgement of these blocks is not sent
    int lateDuplicateOf = -1; // this block's acknowledgement is sent again after the next one
    int errorAt = -1;         // this block is answered by a TFTP ERROR "Disk full" (code 3)
    std::optional<Mac> requestMac;  // the hardware address its BOOTP requests carry, if not its own
    // Told the MAC of every transfer it completed (the demo's modules then run the new firmware).
    std::function<void(const Mac&)> upgraded;
};

class BootLoader : public QObject {
public:
    // log gets each event line; without one the loader is quiet.
    BootLoader(BootOptions options, std::function<void(const QString&)> log);

    // Binds its sockets and says "ready"; false after an "error" line.
    bool start();

private:
    void say(const QString& line);
    bool bindsOffered() const;
    void readWake();
    void sendRequest();
    void readBootp();
    bool bindTftpOn(const QHostAddress& address);
    void readTftp();
    void acknowledge(int n, const QNetworkDatagram& from, bool first);
    bool finish();
    void endOfLife();
    void reset();

    BootOptions opt_;
    std::function<void(const QString&)> log_;
    QUdpSocket wake_, bootp_;
    QUdpSocket* tftp_ = nullptr;
    QTimer bootpTimer_, lifeTimer_;
    QElapsedTimer clock_;
    Mac mac_{};  // the MAC of the transfer under way
    std::uint32_t xid_ = 0;
    bool requesting_ = false;
    bool offered_ = false;
    bool done_ = false;
    int lastBlock_ = 0;
    QByteArray image_;
};

}  // namespace p7sim
