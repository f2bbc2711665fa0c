// SPDX-License-Identifier: GPL-3.0-or-later
// How an attempt ends: its verdict, the reason it keeps, the status, and what the engine tells
// on the way.
#include "UpgradeEngine.h"

#include "UpgradeLogging.h"

namespace p7 {

void UpgradeEngine::setStatus(const char* key, const QString& suffix)
{
    emit statusChanged(QString::fromLatin1(key), suffix);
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

// The final block is acknowledged. A plain success only when no other hardware address than
// the target's was answered: else that module may hold the image, and the verdict names it.
void UpgradeEngine::succeed()
{
    if (!m_servedOther) {
        endAttempt(UpgradeVerdict::Succeeded, upgradekey::Success, false);
        return;
    }
    UpgradeNote served;
    served.kind = UpgradeNote::Kind::OtherModule;
    served.mac = *m_servedOther;
    m_reason = served;
    endAttempt(UpgradeVerdict::ServedOther, nullptr, false);
}

void UpgradeEngine::endAttempt(UpgradeVerdict verdict, const char* key, bool closeServer)
{
    const bool transferred = verdict == UpgradeVerdict::Succeeded || verdict == UpgradeVerdict::ServedOther;
    if (closeServer)
        closeEndpoints();
    // Succeeded and Mismatch keep the endpoints, never the image: a mismatch has served nothing
    // yet and a success has served it all.
    if (closeServer || transferred)
        stopServing();
    m_timer.stop();
    // A reason belongs to the verdict it explains: a request not answered explains only a search
    // that timed out.
    if (verdict == UpgradeVerdict::TimedOut && m_retryCount >= 0)
        m_reason.reset();
    if (verdict == UpgradeVerdict::Succeeded || verdict == UpgradeVerdict::Mismatch ||
        verdict == UpgradeVerdict::Cancelled || verdict == UpgradeVerdict::Abandoned)
        m_reason.reset();
    qCDebug(lcUpgrade) << "attempt for" << m_targetIP << "ended:" << (key ? key : "") << int(verdict);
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
