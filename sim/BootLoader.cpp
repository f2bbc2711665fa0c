// SPDX-License-Identifier: GPL-3.0-or-later
#include "BootLoader.h"

#include "QtBytes.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>

namespace p7sim {

namespace {

using namespace p7;
using namespace p7::upgrade;

// Plays the module's side of an upgrade over the network. A wake datagram for one of its MACs
// starts BOOTP requests, repeated by a timer until a reply offers an address; then a TFTP read
// request goes out, and the data blocks are acknowledged and gathered into an image that is saved
// at the end. The socket handlers share their progress through requesting_, offered_, done_ and
// lastBlock_. Nothing is received until start has bound the sockets and the Qt event loop runs.
// With rearm, reset makes it ready for another wake; otherwise the process exits.
QString ipText(const IPv4Bytes& ip)
{
    return QStringLiteral("%1.%2.%3.%4").arg(ip[0]).arg(ip[1]).arg(ip[2]).arg(ip[3]);
}

}  // namespace

BootLoader::BootLoader(BootOptions options, std::function<void(const QString&)> log)
    : opt_(std::move(options)), log_(std::move(log))
{
    // Runs from construction, so the milliseconds in the "data" lines count from here and not from
    // the wake.
    clock_.start();
    bootpTimer_.setInterval(opt_.bootpIntervalMs);
    connect(&bootpTimer_, &QTimer::timeout, this, &BootLoader::sendRequest);
    // One timer serves two ends: start uses it as the limit for the whole run, and finish restarts
    // it with the linger time, which replaces what was left of that limit.
    lifeTimer_.setSingleShot(true);
    connect(&lifeTimer_, &QTimer::timeout, this, &BootLoader::endOfLife);
}

bool BootLoader::start()
{
    const struct {
        QUdpSocket* socket;
        std::uint16_t port;
    } bindings[] = {{&wake_, opt_.ports.wake}, {&bootp_, opt_.ports.bootpClient}};
    for (const auto& b : bindings) {
        const auto mode = opt_.sharePorts ? QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint
                                          : QAbstractSocket::DefaultForPlatform;
        if (!b.socket->bind(opt_.bindAddress, b.port, mode)) {
            say(QStringLiteral("error cannot bind port %1: %2").arg(b.port).arg(b.socket->errorString()));
            return false;
        }
    }
    if (!bindsOffered() && !bindTftpOn(QHostAddress(QHostAddress::AnyIPv4)))
        return false;
    connect(&wake_, &QUdpSocket::readyRead, this, &BootLoader::readWake);
    connect(&bootp_, &QUdpSocket::readyRead, this, &BootLoader::readBootp);
    if (!opt_.rearm)
        lifeTimer_.start(opt_.timeoutMs);
    say("ready");
    return true;
}

bool BootLoader::bindsOffered() const
{
    return opt_.bindAddress.isLoopback() || opt_.ownAddresses;
}

void BootLoader::say(const QString& line)
{
    if (log_)
        log_(line);
}

void BootLoader::endOfLife()
{
    if (opt_.rearm) {
        reset();  // the linger after a transfer is over: ready for the next wake
        return;
    }
    // done_ tells a linger that ran out after a saved image (exit code 0) from a run that never
    // got that far (exit code 3).
    say(done_ ? "bye" : "error timed out");
    QCoreApplication::exit(done_ ? 0 : 3);
}

void BootLoader::reset()
{
    bootpTimer_.stop();
    lifeTimer_.stop();
    requesting_ = offered_ = done_ = false;
    lastBlock_ = 0;
    image_.clear();
    // Only a socket bound to an offered address is dropped, since the next offer binds a new one.
    // The one start bound to any address must stay, as nothing would bind it again. deleteLater is
    // used because reset can run inside readTftp, which still holds this socket.
    if (bindsOffered() && tftp_) {
        tftp_->close();
        tftp_->deleteLater();
        tftp_ = nullptr;
    }
}

void BootLoader::readWake()
{
    while (wake_.hasPendingDatagrams()) {
        const QByteArray data = wake_.receiveDatagram().data();
        const auto named = std::find_if(opt_.macs.begin(), opt_.macs.end(),
                                        [&](const Mac& mac) { return IsWakeFor(toByteView(data), mac); });
        if (named == opt_.macs.end())
            continue;
        // A transfer under way finishes first; one that is over makes way for the next.
        if (requesting_ && !(opt_.rearm && done_))
            continue;
        if (requesting_)
            reset();
        say("wake");
        mac_ = *named;
        requesting_ = true;
        // A fresh number for each wake, so that a late reply to an earlier round does not match in
        // ParseBootpReply.
        xid_ = QRandomGenerator::global()->generate();
        // Sent at once, as the timer first fires only after a full interval.
        sendRequest();
        bootpTimer_.start();
    }
}

// A real boot loader sends from 0.0.0.0; here the host's own address is the source, which the
// PC does not look at.
void BootLoader::sendRequest()
{
    // readBootp matches replies against the same requestMac-or-mac_ choice; change both together
    // or no offer will be accepted.
    const Bytes request = BuildBootpRequest(opt_.requestMac.value_or(mac_), xid_, opt_.tag, opt_.matchFlag);
    bootp_.writeDatagram(toQByteArray(request), opt_.broadcast, opt_.ports.bootpServer);
    say("request");
}

bool BootLoader::bindTftpOn(const QHostAddress& address)
{
    // The old socket is closed before the new one binds, because both use the moduleTransfer port.
    if (tftp_) {
        tftp_->close();
        tftp_->deleteLater();
    }
    tftp_ = new QUdpSocket(this);
    if (!tftp_->bind(address, opt_.ports.moduleTransfer)) {
        say(QStringLiteral("error cannot bind %1:%2: %3")
                .arg(address.toString()).arg(opt_.ports.moduleTransfer).arg(tftp_->errorString()));
        return false;
    }
    connect(tftp_, &QUdpSocket::readyRead, this, &BootLoader::readTftp);
    return true;
}

void BootLoader::readBootp()
{
    while (bootp_.hasPendingDatagrams()) {
        const QByteArray data = bootp_.receiveDatagram().data();
        // The datagram has already been taken off the queue, so skipping it here also drains
        // replies that come after the first accepted offer.
        if (!requesting_ || offered_)
            continue;
        const auto offer = ParseBootpReply(toByteView(data), xid_, opt_.requestMac.value_or(mac_));
        if (!offer)
            continue;
        const QHostAddress client(ipText(offer->clientIP));
        if (bindsOffered()) {
            if (opt_.bindAddress.isLoopback() && !client.isLoopback()) {
                say(QStringLiteral("error offered %1, outside loopback").arg(client.toString()));
                continue;
            }
            if (!bindTftpOn(client))
                continue;
        }
        // Set only once the transfer socket is bound. An offer refused above leaves the timer
        // running, so requests go on and a later reply can still be taken.
        offered_ = true;
        bootpTimer_.stop();
        say(QStringLiteral("offer %1 %2 %3")
                .arg(ipText(offer->clientIP), ipText(offer->serverIP), QString::fromStdString(offer->file)));
        tftp_->writeDatagram(toQByteArray(BuildTftpReadRequest()), QHostAddress(ipText(offer->serverIP)),
                             opt_.ports.tftpServer);
        say("rrq");
    }
}

void BootLoader::readTftp()
{
    // Handling a block can end in reset, which clears tftp_. The loop goes on only while the
    // socket it started with is still the current one.
    QUdpSocket* socket = tftp_;
    while (socket && socket == tftp_ && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        const QByteArray data = datagram.data();
        const auto block = ParseDataBlock(toByteView(data));
        if (!block)
            continue;
        const int n = block->blockNumber;
        say(QStringLiteral("data %1 %2 %3").arg(n).arg(block->data.size()).arg(clock_.elapsed()));
        // The block is neither stored nor counted, so if it is sent again it is still the next one
        // expected.
        if (n == opt_.errorAt) {
            // A flash with no room left: the module gives up and says so, once.
            opt_.errorAt = -1;
            socket->writeDatagram(toQByteArray(BuildTftpError(3, "Disk full")), datagram.senderAddress(),
                                  static_cast<quint16>(datagram.senderPort()));
            say(QStringLiteral("sent-error %1").arg(n));
            continue;
        }
        // Blocks are taken strictly in order. With lastBlock_ at 4, block 5 is appended, a
        // repeated 4 is only acknowledged again, and 6 is ignored.
        if (n == lastBlock_ + 1 && !done_) {
            image_.append(reinterpret_cast<const char*>(block->data.data()),
                          static_cast<qsizetype>(block->data.size()));
            lastBlock_ = n;
            // A block shorter than BlockSize, even an empty one, ends the file. The image is saved
            // before the acknowledgement, so the final block is not confirmed when saving fails.
            if (block->data.size() < BlockSize && !finish())
                return;
            acknowledge(n, datagram, true);
            // With lateDuplicateOf at 3, block 4 is acknowledged and then 3 once more, as if a
            // delayed copy had arrived.
            if (n == opt_.lateDuplicateOf + 1)
                acknowledge(opt_.lateDuplicateOf, datagram, false);
        } else if (n <= lastBlock_) {
            acknowledge(n, datagram, false);  // a resend: the PC missed the acknowledgement
        }
    }
}

void BootLoader::acknowledge(int n, const QNetworkDatagram& from, bool first)
{
    // dropAcks affects only the first acknowledgement of a block, so a resend is answered and the
    // transfer recovers; noAck silences them all.
    if (opt_.noAck || (first && opt_.dropAcks.count(n))) {
        say(QStringLiteral("dropped-ack %1").arg(n));
        return;
    }
    const QByteArray ack = toQByteArray(BuildTftpAck(static_cast<std::uint16_t>(n)));
    const QHostAddress to = from.senderAddress();
    const auto port = static_cast<quint16>(from.senderPort());
    // Everything is captured by value because a delayed send runs after the datagram is gone.
    // tftp_ is tested again since reset may have cleared it in the meantime.
    auto send = [this, ack, to, port, n] {
        if (!tftp_)
            return;
        tftp_->writeDatagram(ack, to, port);
        say(QStringLiteral("ack %1").arg(n));
    };
    if (opt_.ackDelayMs > 0)
        QTimer::singleShot(opt_.ackDelayMs, Qt::PreciseTimer, this, send);
    else
        send();
}

bool BootLoader::finish()
{
    done_ = true;
    QSaveFile out(opt_.outPath);
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier file at
    // outPath as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(image_) != image_.size() || !out.commit()) {
        say(QStringLiteral("error cannot write %1: %2").arg(opt_.outPath, out.errorString()));
        if (opt_.rearm) {
            reset();
        } else {
            QCoreApplication::exit(1);
        }
        return false;
    }
    say(QStringLiteral("done %1").arg(image_.size()));
    if (opt_.upgraded)
        opt_.upgraded(mac_);
    lifeTimer_.start(opt_.lingerMs);  // stay to answer resends of the final block
    return true;
}

}  // namespace p7sim
