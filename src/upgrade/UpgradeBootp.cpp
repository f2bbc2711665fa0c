// SPDX-License-Identifier: GPL-3.0-or-later
// The BOOTP request: whose it is, whether its hardware tag is the image's, and the reply that
// gives the module its address and the boot file.
#include "UpgradeEngine.h"

#include "LocalEndpoint.h"
#include "QtBytes.h"

#include <QUdpSocket>

#include <algorithm>

namespace p7 {

namespace {

// As the device list shows a MAC: "02 00 4C 11 22 33".
QString macText(ByteView mac)
{
    return QString::fromLatin1(toQByteArray(mac).toHex(' ').toUpper());
}

}  // namespace

bool UpgradeEngine::isQueuePeer(const Mac& mac) const
{
    return mac != m_targetMacBytes && std::find(m_queuePeers.begin(), m_queuePeers.end(), mac) != m_queuePeers.end();
}

void UpgradeEngine::handleBootpRequest(const QByteArray& datagram)
{
    const ByteView request = toByteView(datagram);
    if (!upgrade::IsBootpRequest(request))
        return;
    if (!m_image) {
        fail(QStringLiteral("no image was read for this attempt"));
        return;
    }
    const ByteView tag = upgrade::BootpHardwareTag(request);
    Mac mac{};
    std::copy_n(upgrade::BootpClientMac(request).begin(), mac.size(), mac.begin());
    // Another module of the same queue asks in its own attempt: answered here, it would take
    // this module's address and image, and the rows would credit the wrong module.
    if (isQueuePeer(mac)) {
        UpgradeNote peer;
        peer.kind = UpgradeNote::Kind::QueuedModule;
        peer.mac = macText(mac);
        note(peer);
        return;
    }
    // With other attempts on the same endpoints a request from nobody's hardware address cannot
    // be credited to this one: answered, its module would take this one's address and image.
    if (mac != m_targetMacBytes && m_endpoints && m_endpoints->sessionCount() > 1) {
        UpgradeNote unclaimed;
        unclaimed.kind = UpgradeNote::Kind::Unclaimed;
        unclaimed.mac = macText(mac);
        note(unclaimed);
        return;
    }
    const bool fromTarget = mac == m_targetMacBytes;
    if (std::equal(tag.begin(), tag.end(), toByteView(m_image->tag).begin())) {
        answerBootpRequest(request, mac);
    } else if (fromTarget && upgrade::BootpReportsMismatch(request)) {
        endAttempt(UpgradeVerdict::Mismatch, upgradekey::BinNotMatch, false);
    } else {
        // Not answered, as before; but said, so that the time-out that follows has its reason.
        // Another module's mismatch is its own: the target's attempt goes on.
        UpgradeNote differs;
        differs.kind = UpgradeNote::Kind::TagDiffers;
        differs.mac = macText(mac);
        differs.moduleTag = toQByteArray(tag);
        differs.imageTag = m_image->tag;
        note(differs);
        if (m_running && m_retryCount < 0)
            m_reason = differs;
    }
}

void UpgradeEngine::answerBootpRequest(ByteView request, const Mac& mac)
{
    // Answered as for the target: a boot loader may present another address than the module's
    // own. Told, and kept for the verdict, so that a wrong module taking the image does not
    // pass for the target's upgrade.
    if (mac != m_targetMacBytes) {
        UpgradeNote other;
        other.kind = UpgradeNote::Kind::OtherModule;
        other.mac = macText(mac);
        note(other);
        m_servedOther = other.mac;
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
    if (!sendFrom(socket(BootpEndpoint), toQByteArray(*reply), m_localAddress, broadcastAddress(),
                  m_network.ports.bootpClient, &error))
        fail(error);
}

}  // namespace p7
