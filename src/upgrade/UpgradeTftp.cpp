// SPDX-License-Identifier: GPL-3.0-or-later
// The transfer: the read request, the data blocks from the image read at the start, their
// acknowledgements and resends, and the module's ERROR.
#include "UpgradeEngine.h"

#include "LocalEndpoint.h"
#include "QtBytes.h"

#include <QUdpSocket>

#include <algorithm>

namespace p7 {

namespace {

// A module's error text as it sent it; bytes that are not UTF-8 show as U+FFFD. Long enough for
// any real message, short enough for a status line and a log.
QString moduleText(const std::string& bytes)
{
    constexpr int MaxChars = 200;
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).left(MaxChars);
}

}  // namespace

void UpgradeEngine::handleReadRequest(const QByteArray& datagram)
{
    if (!upgrade::IsTftpReadRequest(toByteView(datagram)))
        return;
    // Once the final block has gone only its acknowledgement (or the resends running out) ends
    // the attempt; starting over would serve a module that has the whole image already.
    if (m_lastBlockSent || !m_serving)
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
        succeed();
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
    if (!m_serving || !m_image)
        return;  // the attempt is over

    const auto fileSize = static_cast<std::uint64_t>(m_image->size);
    const std::size_t length = upgrade::BlockDataLen(blockNumber, fileSize);
    const auto offset = static_cast<qsizetype>(upgrade::BlockFileOffset(blockNumber));
    // The bytes read at the start: what the digest shown before the wake describes.
    const QByteArray data = m_image->bytes.mid(offset, static_cast<qsizetype>(length));
    const auto block = upgrade::BuildDataBlock(blockNumber, toByteView(data));
    if (!block) {
        fail(QStringLiteral("the image is too large: block %1 cannot be numbered").arg(blockNumber));
        return;
    }

    // The image stays served after the final block: a lost final block or acknowledgement is
    // resent like any other, and the verdict ends it.
    if (length < upgrade::BlockSize) {
        m_lastBlockSent = true;
        setStatus(upgradekey::Progress, QStringLiteral("100%"));
        emit progressChanged(100);
    } else {
        const int percent = upgrade::BlockProgress(blockNumber, fileSize);
        setStatus(upgradekey::Progress, QString::number(percent) + QLatin1Char('%'));
        emit progressChanged(percent);
    }

    setCancellable(false);  // from here on the module may be writing its flash
    QString error;
    if (!sendFrom(socket(TransferEndpoint), toQByteArray(*block), m_localAddress, m_targetAddress,
                  m_network.ports.moduleTransfer, &error)) {
        fail(error);
        return;
    }
    m_blocksSent = std::max(m_blocksSent, blockNumber);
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

}  // namespace p7
