// SPDX-License-Identifier: GPL-3.0-or-later
// The start of an attempt and the user's ways out of it. The endpoints and the wake are in
// UpgradeWake.cpp, the BOOTP answer in UpgradeBootp.cpp, the transfer in UpgradeTftp.cpp and the
// verdicts in UpgradeVerdict.cpp.
#include "UpgradeEngine.h"

#include "LocalAddresses.h"
#include "LocalEndpoint.h"
#include "QtBytes.h"
#include "UpgradeLogging.h"

namespace p7 {

Q_LOGGING_CATEGORY(lcUpgrade, "p7.upgrade", QtInfoMsg)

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

void UpgradeEngine::setQueuePeers(const QStringList& macTexts)
{
    m_queuePeers.clear();
    for (const QString& text : macTexts) {
        Mac mac{};
        if (MacTextToBytes(text.toStdString(), mac))
            m_queuePeers.push_back(mac);
    }
}

UpgradeStart UpgradeEngine::start(const UpgradeTarget& target)
{
    if (const auto refused = checkTarget(target))
        return *refused;
    beginAttempt();
    // Read whole before anything is sent: a file rewritten or cut short during the transfer
    // changes nothing the module gets.
    if (!takeImage(loadUpgradeImage(target.imageFile)))
        return UpgradeStart::Started;
    std::optional<Bytes> wake;
    if (prepareWake(wake))
        sendWake(*wake);
    return UpgradeStart::Started;
}

UpgradeStart UpgradeEngine::start(const UpgradeTarget& target, const ImageLoad& image)
{
    UpgradeTarget named = target;
    if (image.image)
        named.imageFile = image.image->path;
    else if (named.imageFile.isEmpty() && image.note)
        named.imageFile = image.note->text;
    if (const auto refused = checkTarget(named))
        return *refused;
    beginAttempt();
    if (!takeImage(image))
        return UpgradeStart::Started;
    std::optional<Bytes> wake;
    if (prepareWake(wake))
        sendWake(*wake);
    return UpgradeStart::Started;
}

std::optional<UpgradeStart> UpgradeEngine::checkTarget(const UpgradeTarget& target)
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
    // (A target that is no address is refused below, with its reason.)
    const auto networks = m_network.scope.LocalNetworks(GetLocalNetworks).value_or(std::vector<Ipv4Subnet>{});
    const bool address = Ipv4Address::parse(m_targetIP.toStdString()).has_value();
    if (address && (!m_network.scope.Reaches(m_targetIP.toStdString()) ||
                    !OnSegmentOf(m_targetIP.toStdString(), m_localIP.toStdString(), networks))) {
        const QString found = QString::fromStdString(m_network.scope.FindLocalIP(m_targetIP.toStdString(), GetLocalNetworks));
        if (found.isEmpty()) {
            emit messageRequested(QString::fromLatin1(upgradekey::NoSameNetwork));
            return UpgradeStart::NoSameNetwork;
        }
        m_localIP = found;
    }
    return std::nullopt;
}

void UpgradeEngine::beginAttempt()
{
    closeEndpoints();  // a verdict that kept them (success, mismatch) belongs to the last attempt
    if (!m_running) {
        m_running = true;
        emit runningChanged(true);
    }
    m_lastBlockSent = false;
    m_curBlock = 0;
    m_blocksSent = 0;
    m_retryCount = -1;
    m_serving = false;
    m_servedOther.reset();
    m_image.reset();
    m_reason.reset();
    m_notes.clear();
    emit detailChanged(QString());
    setCancellable(true);
}

bool UpgradeEngine::takeImage(const ImageLoad& image)
{
    if (!image.image) {
        if (image.note)
            note(*image.note);
        fail(image.error, image.note);
        return false;
    }
    m_image = image.image;
    m_serving = true;
    emit imageLoaded(*m_image);
    return true;
}

// Everything that can be checked before the module is woken is checked first: a failure here
// binds no port and sends nothing.
bool UpgradeEngine::prepareWake(std::optional<Bytes>& wake)
{
    wake = upgrade::BuildWakeDatagram(m_targetMAC.toStdString());
    if (!wake || !MacTextToBytes(m_targetMAC.toStdString(), m_targetMacBytes)) {
        fail(QStringLiteral("the MAC address \"%1\" is not 12 hexadecimal digits").arg(m_targetMAC));
        return false;
    }
    m_targetAddress = QHostAddress(m_targetIP);
    if (!IPTextToBytes(m_targetIP.toStdString()) || m_targetAddress.protocol() != QAbstractSocket::IPv4Protocol) {
        fail(QStringLiteral("the target address \"%1\" is not an IPv4 address").arg(m_targetIP));
        return false;
    }
    return true;
}

void UpgradeEngine::stopServing()
{
    m_serving = false;
    if (m_image)
        m_image->bytes.clear();  // up to 32 MiB; what identifies the image stays
}

void UpgradeEngine::exit()
{
    closeEndpoints();
    m_timer.stop();
    stopServing();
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

bool UpgradeEngine::abandon()
{
    if (!m_running)
        return false;
    if (m_cancellable)
        return cancel();
    qCWarning(lcUpgrade) << "attempt for" << m_targetIP << "abandoned after" << m_blocksSent << "of"
                         << blockCount() << "blocks";
    endAttempt(UpgradeVerdict::Abandoned, nullptr, true);
    return true;
}

}  // namespace p7
