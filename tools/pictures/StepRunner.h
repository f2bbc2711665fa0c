// SPDX-License-Identifier: GPL-3.0-or-later
// A sequence of steps run on the event loop: each waits, polled by a timer, until its state is
// reached and then acts. A step that does not reach its state in time, or whose action fails,
// ends the sequence with the reason; nothing after it runs.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

namespace pictures {

class StepRunner : public QObject {
    Q_OBJECT
public:
    using Condition = std::function<bool()>;
    // Empty when it went well, else what went wrong.
    using Action = std::function<QString()>;

    static constexpr int DefaultTimeoutMs = 10000;

    // Waits until ready holds (no condition: at once), at most timeoutMs, then runs act.
    void add(const QString& name, Condition ready, Action act, int timeoutMs = DefaultTimeoutMs);
    void act(const QString& name, Action act) { add(name, {}, std::move(act)); }
    void waitUntil(const QString& name, Condition ready, int timeoutMs = DefaultTimeoutMs)
    {
        add(name, std::move(ready), {}, timeoutMs);
    }
    // Lets the event loop run for ms (queued replies, layout after a text change).
    void pause(int ms);

    void start();

signals:
    // ok false: error names the step and why.
    void finished(bool ok, const QString& error);

private:
    struct Step {
        QString name;
        Condition ready;
        Action act;
        int timeoutMs;
    };

    void tick();
    void finish(bool ok, const QString& error);

    std::vector<Step> steps_;
    std::size_t current_ = 0;
    QTimer poll_;
    QElapsedTimer sinceStepBegan_;
};

}  // namespace pictures
