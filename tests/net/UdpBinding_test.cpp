// SPDX-License-Identifier: GPL-3.0-or-later
// A binding under a flood (on loopback, nothing leaves the machine): the datagrams that wait are
// read in batches, so timers and other sockets get their turn in between, and none is lost or
// reordered.
#include "UdpBinding.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(UdpBinding, AFloodIsReadInBatchesWithTheEventLoopServedBetween)
{
    p7::UdpBinding binding(0, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(binding.open()) << binding.errorText().toStdString();

    constexpr int Count = 300;  // well within the receive buffer
    QUdpSocket sender;
    for (int i = 0; i < Count; ++i) {
        const QByteArray datagram = QByteArray::number(i);
        ASSERT_EQ(sender.writeDatagram(datagram, QHostAddress::LocalHost, binding.port()), datagram.size());
    }

    std::vector<int> received;
    int receivedWhenTimerFired = -1;
    QObject::connect(&binding, &p7::UdpBinding::received, [&](const QNetworkDatagram& d) {
        if (received.empty())  // a timer due at once, set when the flood starts being read
            QTimer::singleShot(0, [&] { receivedWhenTimerFired = static_cast<int>(received.size()); });
        received.push_back(d.data().toInt());
    });
    QElapsedTimer clock;
    clock.start();
    while (static_cast<int>(received.size()) < Count && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    ASSERT_EQ(static_cast<int>(received.size()), Count);
    for (int i = 0; i < Count; ++i)
        ASSERT_EQ(received[static_cast<std::size_t>(i)], i) << "in arrival order";
    EXPECT_GE(receivedWhenTimerFired, 1);
    EXPECT_LE(receivedWhenTimerFired, p7::UdpBinding::ReadBatch)
        << "the timer waited until the whole flood was read";

    // Reading goes on with what comes later.
    for (int i = Count; i < Count + 10; ++i)
        sender.writeDatagram(QByteArray::number(i), QHostAddress::LocalHost, binding.port());
    clock.restart();
    while (static_cast<int>(received.size()) < Count + 10 && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(static_cast<int>(received.size()), Count + 10);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
