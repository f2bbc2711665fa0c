// SPDX-License-Identifier: GPL-3.0-or-later
#include "SendPacer.h"

#include <QTimer>

#include <algorithm>

namespace p7 {

SendPacer::SendPacer(int spacingMs, QObject* parent)
    : QObject(parent), spacingMs_(std::max(spacingMs, 1)), timer_(new QTimer(this))
{
    elapsed_.start();
    clock_ = [this] { return elapsed_.nsecsElapsed(); };
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &SendPacer::runDue);
}

qint64 SendPacer::msUntilFree() const
{
    if (lastSendNs_ < 0)
        return 0;
    const qint64 freeAtNs = lastSendNs_ + qint64(heldMs_) * 1000000;
    const qint64 leftNs = freeAtNs - clock_();
    // Rounded up: a timer that fires a little early must not send before the spacing is over.
    return leftNs <= 0 ? 0 : (leftNs + 999999) / 1000000;
}

void SendPacer::post(RequestId tag, std::function<void()> send, int spacingMs)
{
    const int held = spacingMs > 0 ? spacingMs : spacingMs_;
    if (queue_.empty() && msUntilFree() == 0) {
        sendNow(send, held);
        return;
    }
    queue_.push_back({tag, std::move(send), held});
    if (!timer_->isActive())
        timer_->start(int(msUntilFree()));
}

void SendPacer::sendNow(std::function<void()>& send, int spacingMs)
{
    // The slot is taken before sending: a send may post the next one from inside.
    lastSendNs_ = clock_();
    heldMs_ = spacingMs;
    send();
}

void SendPacer::runDue()
{
    if (queue_.empty())
        return;
    const qint64 wait = msUntilFree();
    if (wait > 0) {
        timer_->start(int(wait));
        return;
    }
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    // The next turn counts from the moment this one takes the line: armed after the send, the
    // timer would add the send's own work and a rounded-up millisecond to every gap (6 ms and
    // more instead of 5 on a long run).
    lastSendNs_ = clock_();
    heldMs_ = entry.spacingMs;
    if (!queue_.empty())
        timer_->start(heldMs_);
    entry.send();
    if (!queue_.empty() && !timer_->isActive())
        timer_->start(int(msUntilFree()));
}

int SendPacer::cancel(RequestId tag)
{
    const auto before = queue_.size();
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                [tag](const Entry& e) { return e.tag == tag; }),
                 queue_.end());
    if (queue_.empty())
        timer_->stop();
    return int(before - queue_.size());
}

void SendPacer::clear()
{
    queue_.clear();
    timer_->stop();
}

}  // namespace p7
