// SPDX-License-Identifier: GPL-3.0-or-later
// Spaces the datagrams that leave one binding: at most one every spacing, so that a command to a
// thousand modules does not flood their LAN. A send goes at once when the line has been quiet
// long enough, else it waits its turn, in order. Sends carry the request they belong to, so a
// cancelled request's sends that are still waiting never leave. A send may hold the line for a
// spacing of its own: a range search paces its requests at the rate a person asked for (at most
// a thousand a second), and the pacer keeps that rate instead of its own.
#pragma once

#include "ModuleRequest.h"

#include <QElapsedTimer>
#include <QObject>

#include <deque>
#include <functional>

class QTimer;

namespace p7 {

// The spacing of the datagrams on one LAN: 200 a second.
inline constexpr int SendSpacingMs = 5;

class SendPacer : public QObject {
    Q_OBJECT
public:
    // The time now, in nanoseconds of a steady clock.
    using Clock = std::function<qint64()>;

    explicit SendPacer(int spacingMs = SendSpacingMs, QObject* parent = nullptr);

    // Runs send now when the line is free and nothing waits, else when its turn comes. The line
    // is then held for spacingMs (the pacer's own spacing when 0 or less).
    void post(RequestId tag, std::function<void()> send, int spacingMs = 0);
    // Drops every waiting send of tag; the number dropped.
    int cancel(RequestId tag);
    void clear();
    int waiting() const { return static_cast<int>(queue_.size()); }
    int spacingMs() const { return spacingMs_; }
    // Tests hand in a clock of their own; the turns are still taken by the event loop's timer.
    void setClock(Clock clock) { clock_ = std::move(clock); }

private:
    struct Entry {
        RequestId tag;
        std::function<void()> send;
        int spacingMs;
    };
    void runDue();
    void sendNow(std::function<void()>& send, int spacingMs);
    qint64 msUntilFree() const;

    int spacingMs_;
    QElapsedTimer elapsed_;
    Clock clock_;
    qint64 lastSendNs_ = -1;
    int heldMs_ = 0;  // how long the last send holds the line
    std::deque<Entry> queue_;
    QTimer* timer_;
};

}  // namespace p7
