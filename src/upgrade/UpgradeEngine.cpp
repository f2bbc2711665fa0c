// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpgradeEngine.h"

#include "ImageFile.h"
#include "LocalAddresses.h"
#include "LocalEndpoint.h"
#include "QtBytes.h"
#include "UpgradeLogging.h"
#include "UpgradePackets.h"

#include <QCoreApplication>
#include <QUdpSocket>

#include <algorithm>

namespace p7 {

Q_LOGGING_CATEGORY(lcUpgrade, "p7.upgrade", QtInfoMsg)

namespace {

QString privilegeHint(quint16 port)
{
    return QStringLiteral("Port %1 needs root or the CAP_NET_BIND_SERVICE capability: run as root, "
                          "or grant it once with \"sudo setcap cap_net_bind_service=+ep %2\".")
        .arg(port)
        .arg(QCoreApplication::applicationFilePath());
}

// As the device list shows a MAC: "02 00 4C 11 22 33".
QString macText(ByteView mac)
{
    return QString::fromLatin1(toQByteArray(mac).toHex(' ').toUpper());
}

// A module's error text as it sent it; bytes that are not UTF-8 show as U+FFFD. Long enough for
// any real message, short enough for a status line and a log.
QString moduleText(const std::string& bytes)
{
    constexpr int MaxChars = 200;
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).left(MaxChars);
}

}  // namespace

UpgradeTimings UpgradeTimings::defaults()
{
    return {upgrade::SearchTimeoutMs, upgrade::ResendIntervalMs, upgrade::ResendsPerAttempt};
}

UpgradeEngine::UpgradeEngine(QObject* parent) : UpgradeEngine(UpgradeTimings::defaults(), parent) {}

UpgradeEngine::UpgradeEngine(UpgradeTimings timings, QObject* parent)
    : QObject(parent), m_timings(timings)
{
    // Repeating, like the window timer it replaces: after the final block an expiry sends
    // nothing, and the next expiries keep spending resends until the time-out.
    m_timer.setSingleShot(false);
    m_timer.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5 % early
    connect(&m_timer, &QTimer::timeout, this, &UpgradeEngine::onTimer);
}

UpgradeEngine::~UpgradeEngine()
{
    closeEndpoints();
}

UpgradeStart UpgradeEngine::start(const UpgradeTarget& target)
{
    // The address as the module gets it in the boot reply (spaces dropped, each part decimal),
    // so that the sender checks compare against the address the module really has.
    m_targetIP = QString(target.targetIP).remove(QLatin1Char(' '));
    if (const auto b = p7::IPTextToBytes(m_targetIP.toStdString()))
        m_targetIP = QStringLiteral("%1.%2.%3.%4").arg((*b)[0]).arg((*b)[1]).arg((*b)[2]).arg((*b)[3]);
    m_targetMAC = target.targetMAC;
    if (m_targetIP.isEmpty() || m_targetMAC.trimmed().isEmpty()) {
        setStatus(upgradekey::NoClient);
        return UpgradeStart::NoClient;
    }
    if (target.imageFile.isEmpty()) {
        setStatus(upgradekey::NoFileName);
        return UpgradeStart::NoFileName;
    }
    // The module's boot loader asks by broadcast, which no router passes: the PC address must be
    // on the module's network, by that address's netmask.
    const auto networks = m_network.scope.LocalNetworks(GetLocalNetworks).value_or(std::vector<Ipv4Subnet>{});
    if (!m_network.scope.Reaches(m_targetIP.toStdString()) ||
        !OnSegmentOf(m_targetIP.toStdString(), m_localIP.toStdString(), networks)) {
        const QString found = QString::fromStdString(m_network.scope.FindLocalIP(m_targetIP.toStdString(), GetLocalNetworks));
        if (found.isEmpty()) {
            emit messageRequested(QString::fromLatin1(upgradekey::NoSameNetwork));
            return UpgradeStart::NoSameNetwork;
        }
        m_localIP = found;
    }

    if (!m_running) {
        m_running = true;
        emit runningChanged(true);
    }
    m_lastBlockSent = false;
    m_curBlock = 0;
    m_retryCount = -1;
    m_reason.reset();
    m_notes.clear();
    emit detailChanged(QString());
    setCancellable(true);

    // Everything that can be checked before the module is woken is checked first: a failure
    // here binds no port and sends nothing.
    if (!openImage(target.imageFile))
        return UpgradeStart::Started;
    const auto wake = upgrade::BuildWakeDatagram(m_targetMAC.toStdString());
    if (!wake || !MacTextToBytes(m_targetMAC.toStdString(), m_targetMacBytes)) {
        fail(QStringLiteral("the MAC address \"%1\" is not 12 hexadecimal digits").arg(m_targetMAC));
        return UpgradeStart::Started;
    }
    m_targetAddress = QHostAddress(m_targetIP);
    if (!IPTextToBytes(m_targetIP.toStdString()) || m_targetAddress.protocol() != QAbstractSocket::IPv4Protocol) {
        fail(QStringLiteral("the target address \"%1\" is not an IPv4 address").arg(m_targetIP));
        return UpgradeStart::Started;
    }

    m_timer.start(m_timings.searchTimeoutMs);
    setStatus(upgradekey::Searching);
    emit progressChanged(0);
    if (!openEndpoints())
        return UpgradeStart::Started;
    QString error;
    if (!sendFrom(*m_sockets[WakeEndpoint], toQByteArray(*wake), m_localAddress, broadcastAddress(),
                  m_network.ports.wake, &error))
        fail(error);
    return UpgradeStart::Started;
}

bool UpgradeEngine::openImage(const QString& fileName)
{
    const ImageOpenResult opened = openRegularFile(m_image, fileName);
    if (opened.notRegular) {
        UpgradeNote refused;
        refused.kind = UpgradeNote::Kind::NotARegularFile;
        refused.text = fileName;
        refused.fileKind = *opened.notRegular;
        note(refused);
        fail(QString(), refused);
        return false;
    }
    if (!opened.opened) {
        fail(QStringLiteral("cannot open the image file \"%1\": %2").arg(fileName, opened.error));
        return false;
    }
    // The size is taken once: a file cut short during the transfer then fails to read instead
    // of ending the transfer early as if it were complete.
    m_imageSize = m_image.size();
    // A file with nothing after its tag would "succeed" by sending the module an empty image.
    if (m_imageSize <= static_cast<qint64>(upgrade::ImageTagLen)) {
        fail(QStringLiteral("the image file \"%1\" holds no firmware after its %2-byte hardware tag")
                 .arg(fileName)
                 .arg(upgrade::ImageTagLen));
        return false;
    }
    // Every full block and the final, shorter one need a number of 16 bits.
    const qint64 blocks = (m_imageSize - static_cast<qint64>(upgrade::ImageStart)) /
                              static_cast<qint64>(upgrade::BlockSize) + 1;
    if (blocks > upgrade::MaxBlockNumber) {
        fail(QStringLiteral("the image file \"%1\" is too large: %2 blocks of %3 bytes, at most %4")
                 .arg(fileName)
                 .arg(blocks)
                 .arg(upgrade::BlockSize)
                 .arg(upgrade::MaxBlockNumber));
        return false;
    }
    m_imageTag = m_image.read(upgrade::ImageTagLen);
    if (m_imageTag.size() < static_cast<qsizetype>(upgrade::ImageTagLen)) {
        fail(QStringLiteral("cannot read the image file \"%1\": %2").arg(fileName, m_image.errorString()));
        return false;
    }
    return true;
}

QHostAddress UpgradeEngine::broadcastAddress() const
{
    return QHostAddress(QString::fromStdString(m_network.scope.broadcastAddress));
}

void UpgradeEngine::exit()
{
    closeEndpoints();
    m_timer.stop();
    m_image.close();
    emit progressChanged(0);
    setCancellable(false);
    if (m_running) {
        m_running = false;
        emit runningChanged(false);
    }
}

bool UpgradeEngine::cancel()
{
    if (!m_running || !m_cancellable)
        return false;
    endAttempt(UpgradeVerdict::Cancelled, nullptr, true);
    return true;
}

void UpgradeEngine::setCancellable(bool cancellable)
{
    if (m_cancellable == cancellable)
        return;
    m_cancellable = cancellable;
    emit cancellableChanged(cancellable);
}

void UpgradeEngine::note(const UpgradeNote& note)
{
    if (m_notes.contains(note))
        return;
    m_notes.append(note);
    emit noted(note);
}

bool UpgradeEngine::openEndpoints()
{
    closeEndpoints();
    m_localAddress = QHostAddress(m_localIP);
    const upgrade::UpgradePortMap& map = m_network.ports;
    const quint16 ports[EndpointCount] = {map.wake, map.bootpServer, map.tftpServer, map.transfer};
    for (int i = 0; i < EndpointCount; ++i) {
        auto* socket = new QUdpSocket(this);
        m_sockets[i] = socket;
        // The BOOTP request is broadcast by a module that has no address yet.
        const auto error = bindEndpoint(*socket, m_localAddress, ports[i], i == BootpEndpoint);
        if (error) {
            fail(error->needsPrivilege ? error->text + QLatin1Char('\n') + privilegeHint(ports[i]) : error->text);
            return false;
        }
        const auto endpoint = static_cast<Endpoint>(i);
        connect(socket, &QUdpSocket::readyRead, this, [this, endpoint] { readPending(endpoint); });
    }
    return true;
}

void UpgradeEngine::closeEndpoints()
{
    for (QUdpSocket*& socket : m_sockets) {
        if (!socket)
            continue;
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();  // may be inside its own readyRead
        socket = nullptr;
    }
}

void UpgradeEngine::readPending(Endpoint endpoint)
{
    QUdpSocket* socket = m_sockets[endpoint];
    // One byte more than the longest datagram taken, so that a longer one never fits a length;
    // an error packet longer than that is cut, which loses only the end of its text.
    char buffer[upgrade::bootp::Len + 1];
    QHostAddress sender;
    quint16 senderPort = 0;
    // A handler may end the attempt and close this socket; stop reading from it then.
    while (socket && socket == m_sockets[endpoint] && socket->hasPendingDatagrams()) {
        const qint64 size = socket->readDatagram(buffer, sizeof buffer, &sender, &senderPort);
        if (size < 0)
            break;
        const QByteArray data = QByteArray::fromRawData(buffer, static_cast<qsizetype>(size));
        const bool fromTarget = sender.toString() == m_targetIP;
        switch (endpoint) {
        case BootpEndpoint:
            if (data.size() == static_cast<qsizetype>(upgrade::bootp::Len))
                handleBootpRequest(data);
            break;
        case TftpEndpoint:
            if (fromTarget && data.size() == static_cast<qsizetype>(upgrade::tftp::ReadRequestLen))
                handleReadRequest(data);
            break;
        case TransferEndpoint:
            if (fromTarget && data.size() == static_cast<qsizetype>(upgrade::tftp::AckLen))
                handleAck(data);
            // An ERROR from the module's end of the transfer, not one from anyone on its address.
            if (fromTarget && senderPort == m_network.ports.moduleTransfer)
                if (const auto error = upgrade::ParseTftpError(toByteView(data)))
                    handleModuleError(*error);
            break;
        default:
            break;  // the wake endpoint only sends
        }
    }
}

void UpgradeEngine::handleBootpRequest(const QByteArray& datagram)
{
    const ByteView request = toByteView(datagram);
    if (!upgrade::IsBootpRequest(request))
        return;
    if (m_imageTag.size() < static_cast<qsizetype>(upgrade::ImageTagLen)) {
        fail(QStringLiteral("the image file is shorter than its %1-byte hardware tag").arg(upgrade::ImageTagLen));
        return;
    }
    const ByteView tag = upgrade::BootpHardwareTag(request);
    const ByteView mac = upgrade::BootpClientMac(request);
    if (std::equal(tag.begin(), tag.end(), toByteView(m_imageTag).begin())) {
        // Answered as for the target: a boot loader may present another address than the
        // module's own. Told, so that a wrong module taking the image does not go unseen.
        if (!std::equal(mac.begin(), mac.end(), m_targetMacBytes.begin(), m_targetMacBytes.end())) {
            UpgradeNote other;
            other.kind = UpgradeNote::Kind::OtherModule;
            other.mac = macText(mac);
            note(other);
        }
        if (m_reason && m_reason->kind == UpgradeNote::Kind::TagDiffers)
            m_reason.reset();  // another request was answered: the attempt goes on without it
        setStatus(upgradekey::Ready);
        // The server address is the one the TFTP endpoint listens on, so that the module's read
        // request reaches it on a PC with several addresses.
        const auto reply = upgrade::BuildBootpReply(request, m_targetIP.toStdString(), m_localIP.toStdString());
        if (!reply) {
            fail(QStringLiteral("\"%1\" is not an IPv4 address").arg(m_targetIP));
            return;
        }
        QString error;
        if (!sendFrom(*m_sockets[BootpEndpoint], toQByteArray(*reply), m_localAddress, broadcastAddress(),
                      m_network.ports.bootpClient, &error))
            fail(error);
    } else if (upgrade::BootpReportsMismatch(request)) {
        endAttempt(UpgradeVerdict::Mismatch, upgradekey::BinNotMatch, false);
    } else {
        // Not answered, as before; but said, so that the time-out that follows has its reason.
        UpgradeNote differs;
        differs.kind = UpgradeNote::Kind::TagDiffers;
        differs.mac = macText(mac);
        differs.moduleTag = toQByteArray(tag);
        differs.imageTag = m_imageTag;
        note(differs);
        if (m_running && m_retryCount < 0)
            m_reason = differs;
    }
}

void UpgradeEngine::handleReadRequest(const QByteArray& datagram)
{
    if (!upgrade::IsTftpReadRequest(toByteView(datagram)))
        return;
    // Once the final block has gone only its acknowledgement (or the resends running out) ends
    // the attempt; starting over would serve a module that has the whole image already.
    if (m_lastBlockSent || !m_image.isOpen())
        return;
    m_timer.stop();
    m_retryCount = 0;
    sendUpgradeData(1, false);
}

void UpgradeEngine::handleAck(const QByteArray& datagram)
{
    const auto acked = upgrade::TftpAckBlock(toByteView(datagram));
    // Only the acknowledgement of the block in flight moves the transfer on, and only once (the
    // next block is then in flight). An old duplicate must not send every later block twice
    // (RFC 1350's Sorcerer's Apprentice), one ahead of the transfer must not skip blocks, and
    // after the final block only its own acknowledgement proves it arrived. Resends come from
    // the timer alone.
    if (!acked || m_curBlock < 1 || *acked != m_curBlock)
        return;
    if (m_lastBlockSent) {
        endAttempt(UpgradeVerdict::Succeeded, upgradekey::Success, false);
        return;
    }
    m_timer.stop();
    sendUpgradeData(*acked + 1, false);
}

void UpgradeEngine::handleModuleError(const upgrade::TftpError& error)
{
    if (!m_running)
        return;  // after a verdict: nothing left to stop
    UpgradeNote reported;
    reported.kind = UpgradeNote::Kind::ModuleError;
    reported.code = error.code;
    reported.text = moduleText(error.message);
    note(reported);
    fail(QString(), reported);
}

void UpgradeEngine::sendUpgradeData(int blockNumber, bool resend)
{
    m_curBlock = blockNumber;
    if (!m_image.isOpen())
        return;  // the attempt is over

    const qint64 fileSize = m_imageSize;
    const std::size_t length = upgrade::BlockDataLen(blockNumber, static_cast<std::uint64_t>(fileSize));
    const auto offset = static_cast<qint64>(upgrade::BlockFileOffset(blockNumber));
    QByteArray data;
    if (length > 0) {
        if (m_image.pos() != offset && !m_image.seek(offset)) {
            fail(QStringLiteral("cannot read the image file: %1").arg(m_image.errorString()));
            return;
        }
        data = m_image.read(static_cast<qint64>(length));
        if (data.size() != static_cast<qsizetype>(length)) {
            fail(QStringLiteral("cannot read the image file: %1").arg(m_image.errorString()));
            return;
        }
    }
    const auto block = upgrade::BuildDataBlock(blockNumber, toByteView(data));
    if (!block) {
        fail(QStringLiteral("the image is too large: block %1 cannot be numbered").arg(blockNumber));
        return;
    }

    // The image stays open after the final block: a lost final block or acknowledgement is
    // resent like any other, and the verdict closes it.
    if (length < upgrade::BlockSize) {
        m_lastBlockSent = true;
        setStatus(upgradekey::Progress, QStringLiteral("100%"));
        emit progressChanged(100);
    } else {
        const int percent = upgrade::BlockProgress(blockNumber, static_cast<std::uint64_t>(fileSize));
        setStatus(upgradekey::Progress, QString::number(percent) + QLatin1Char('%'));
        emit progressChanged(percent);
    }

    setCancellable(false);  // from here on the module may be writing its flash
    QString error;
    if (!sendFrom(*m_sockets[TransferEndpoint], toQByteArray(*block), m_localAddress, m_targetAddress,
                  m_network.ports.moduleTransfer, &error)) {
        fail(error);
        return;
    }
    m_timer.start(m_timings.resendIntervalMs);
    emit blockSent(blockNumber, static_cast<int>(length), resend);
}

void UpgradeEngine::onTimer()
{
    if (m_retryCount >= 0 && m_retryCount < m_timings.resendsPerAttempt) {
        ++m_retryCount;
        sendUpgradeData(m_curBlock, true);
        return;
    }
    endAttempt(UpgradeVerdict::TimedOut, upgradekey::TimeOut, true);
}

void UpgradeEngine::setStatus(const char* key, const QString& suffix)
{
    emit statusChanged(QString::fromLatin1(key), suffix);
}

void UpgradeEngine::endAttempt(UpgradeVerdict verdict, const char* key, bool closeServer)
{
    if (closeServer)
        closeEndpoints();
    // Succeeded and Mismatch keep the endpoints, never the file: a mismatch has served nothing
    // yet and a success has served it all.
    if (closeServer || verdict == UpgradeVerdict::Succeeded)
        m_image.close();
    m_timer.stop();
    // A reason belongs to the verdict it explains: a request not answered explains only a search
    // that timed out.
    if (verdict == UpgradeVerdict::TimedOut && m_retryCount >= 0)
        m_reason.reset();
    if (verdict == UpgradeVerdict::Succeeded || verdict == UpgradeVerdict::Mismatch ||
        verdict == UpgradeVerdict::Cancelled)
        m_reason.reset();
    qCDebug(lcUpgrade) << "attempt for" << m_targetIP << "ended:" << key;
    if (key)
        setStatus(key);
    if (verdict != UpgradeVerdict::Mismatch)
        emit progressChanged(0);
    setCancellable(false);
    if (m_running) {
        m_running = false;
        emit runningChanged(false);
    }
    emit finished(verdict);
}

void UpgradeEngine::fail(const QString& detail, const std::optional<UpgradeNote>& reason)
{
    m_reason = reason;
    emit detailChanged(detail);
    endAttempt(UpgradeVerdict::Failed, upgradekey::Failed, true);
}

}  // namespace p7
