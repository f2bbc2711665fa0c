// SPDX-License-Identifier: GPL-3.0-or-later
// A module's boot loader played by the test itself on loopback, one datagram at a time, so that
// each fault comes exactly when the test says: the engine under test runs on the PC's address
// (.1) of a loopback subnet of its own with unprivileged ports, the module on .10.
#pragma once

#include "UpgradeEngine.h"
#include "UpgradePackets.h"

#include <QUdpSocket>

#include "EventLoopWait.h"
#include "LoopbackSubnet.h"

#include <gtest/gtest.h>

#include <optional>

namespace p7test {

inline const p7::upgrade::UpgradePortMap ScriptPorts{42009, 42067, 42068, 42069, 42300, 15633};

struct ScriptedBlock {
    int number = -1;
    int length = 0;
    QByteArray data;
};

class ScriptedBootLoader {
public:
    using Mac = std::array<std::uint8_t, p7::upgrade::WakeMacLen>;
    static constexpr Mac TargetMac{0x02, 0x77, 0x00, 0x00, 0x00, 0x42};
    static constexpr Mac OtherMac{0x02, 0x77, 0x00, 0x00, 0x00, 0x99};

    ScriptedBootLoader()
    {
        subnet = p7test::randomLoopbackSubnet();
        EXPECT_TRUE(offers.bind(QHostAddress(subnet + "255"), ScriptPorts.bootpClient));
        EXPECT_TRUE(wakes.bind(QHostAddress(subnet + "255"), ScriptPorts.wake));
        EXPECT_TRUE(tftp.bind(QHostAddress(moduleIP()), ScriptPorts.moduleTransfer));
    }

    QString pcIP() const { return subnet + "1"; }
    QString moduleIP() const { return subnet + "10"; }
    static QString targetMacText() { return QStringLiteral("02 77 00 00 00 42"); }

    // An engine of the PC on this subnet and ports.
    void attach(p7::UpgradeEngine& engine) const
    {
        engine.setNetwork({ScriptPorts, p7::LoopbackScope(pcIP().toStdString(), (subnet + "255").toStdString())});
        engine.setLocalIP(pcIP());
    }

    void sendRequest(const Mac& mac, const QByteArray& tag, std::uint8_t matchFlag = 0)
    {
        std::array<std::uint8_t, p7::upgrade::ImageTagLen> hwTag{};
        std::copy_n(tag.begin(), hwTag.size(), hwTag.begin());
        send(offers, p7::upgrade::BuildBootpRequest(mac, 0x1234, hwTag, matchFlag), ScriptPorts.bootpServer);
    }
    // The PC's answer to a request from mac, or none in time.
    std::optional<p7::upgrade::BootpOffer> nextOffer(const Mac& mac, int timeoutMs)
    {
        if (!waitFor([&] { return offers.hasPendingDatagrams(); }, timeoutMs))
            return std::nullopt;
        const QByteArray data = read(offers);
        return p7::upgrade::ParseBootpReply(bytes(data), 0x1234, mac);
    }
    // A wake came (and is taken, so that the next call waits for the next one).
    bool wokenWithin(int ms)
    {
        if (!waitFor([&] { return wakes.hasPendingDatagrams(); }, ms))
            return false;
        read(wakes);
        return true;
    }
    void sendReadRequest() { send(tftp, p7::upgrade::BuildTftpReadRequest(), ScriptPorts.tftpServer); }
    void sendAck(int n) { send(tftp, p7::upgrade::BuildTftpAck(static_cast<std::uint16_t>(n)), ScriptPorts.transfer); }
    void sendError(std::uint16_t code, std::string_view text, QUdpSocket* from = nullptr)
    {
        send(from ? *from : tftp, p7::upgrade::BuildTftpError(code, text), ScriptPorts.transfer);
    }
    // The next data block, or number -1 when none comes in time.
    ScriptedBlock nextBlock(int timeoutMs)
    {
        if (!waitFor([&] { return tftp.hasPendingDatagrams(); }, timeoutMs))
            return {};
        const QByteArray data = read(tftp);
        const auto block = p7::upgrade::ParseDataBlock(bytes(data));
        if (!block)
            return {};
        const QByteArray payload(reinterpret_cast<const char*>(block->data.data()), static_cast<qsizetype>(block->data.size()));
        return {block->blockNumber, static_cast<int>(payload.size()), payload};
    }
    // The read request, then every block acknowledged up to and including block last; the
    // firmware received is appended to received when given.
    void fetchUpTo(int last, QByteArray* received = nullptr)
    {
        sendReadRequest();
        fetchFrom(1, last, received);
    }
    // Blocks first to last, each acknowledged, the read request already sent.
    void fetchFrom(int first, int last, QByteArray* received = nullptr)
    {
        for (int n = first; n <= last; ++n) {
            const ScriptedBlock block = nextBlock(5000);
            ASSERT_EQ(block.number, n);
            if (received)
                received->append(block.data);
            sendAck(n);
        }
    }

    QString subnet;
    QUdpSocket offers, wakes, tftp;

private:
    static p7::ByteView bytes(const QByteArray& data)
    {
        return {reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())};
    }
    static QByteArray read(QUdpSocket& socket)
    {
        QByteArray data(2048, 0);
        data.resize(socket.readDatagram(data.data(), data.size()));
        return data;
    }
    void send(QUdpSocket& socket, const p7::Bytes& datagram, quint16 port)
    {
        socket.writeDatagram(reinterpret_cast<const char*>(datagram.data()), static_cast<qint64>(datagram.size()),
                             QHostAddress(pcIP()), port);
    }
};

}  // namespace p7test
