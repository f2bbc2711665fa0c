// SPDX-License-Identifier: GPL-3.0-or-later
// Spaces the datagrams that leave one binding: at most one every spacing, so that a command to a
// thousand modules does not flood their LAN. A send goes at once when the line has been quiet
// long enough, else it waits its turn, in order. Sends carry the request they belong to, so a
// cancelled request's sends that are still waiting never leave.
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
    explicit SendPacer(int spacingMs = SendSpacingMs, QObject* parent = nullptr);

    // Runs send now when the line is free and nothing waits, else when its turn comes.
    void post(RequestId tag, std::function<void()> send);
    // Drops every waiting send of tag; the number dropped.
    int cancel(RequestId tag);
    void clear();
    int waiting() const { return static_cast<int>(queue_.size()); }

private:
    struct Entry {
        RequestId tag;
        std::function<void()> send;
    };
    void runDue();
    void sendNow(std::function<void()>& send);
    qint64 msUntilFree() const;

    int spacingMs_;
    QElapsedTimer clock_;
    qint64 lastSendNs_ = -1;
    std::deque<Entry> queue_;
    QTimer* timer_;
};

}  // namespace p7
