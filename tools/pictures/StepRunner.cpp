// SPDX-License-Identifier: GPL-3.0-or-later
#include "StepRunner.h"

#include <memory>

namespace pictures {

namespace {

// Short enough that a transient state (an upgrade in progress) is caught, long enough to leave
// the windows and sockets the event loop.
constexpr int PollMs = 10;

}  // namespace

void StepRunner::add(const QString& name, Condition ready, Action act, int timeoutMs)
{
    steps_.push_back({name, std::move(ready), std::move(act), timeoutMs});
}

void StepRunner::pause(int ms)
{
    auto until = std::make_shared<QElapsedTimer>();
    // The clock starts when the step before it is done, not when the sequence is built.
    act(QStringLiteral("start a pause"), [until] {
        until->start();
        return QString();
    });
    waitUntil(QStringLiteral("pause of %1 ms").arg(ms), [until, ms] { return until->elapsed() >= ms; },
              ms + DefaultTimeoutMs);
}

void StepRunner::start()
{
    current_ = 0;
    connect(&poll_, &QTimer::timeout, this, &StepRunner::tick, Qt::UniqueConnection);
    sinceStepBegan_.start();
    poll_.start(PollMs);
}

void StepRunner::tick()
{
    if (current_ >= steps_.size()) {
        finish(true, QString());
        return;
    }
    const Step& step = steps_[current_];
    if (step.ready && !step.ready()) {
        if (sinceStepBegan_.elapsed() > step.timeoutMs)
            finish(false, QStringLiteral("\"%1\" was not reached within %2 s")
                              .arg(step.name)
                              .arg(step.timeoutMs / 1000.0));
        return;
    }
    if (step.act) {
        const QString error = step.act();
        if (!error.isEmpty()) {
            finish(false, QStringLiteral("\"%1\": %2").arg(step.name, error));
            return;
        }
    }
    ++current_;
    sinceStepBegan_.start();
    // The next step looks at the next tick, after the events this one caused.
}

void StepRunner::finish(bool ok, const QString& error)
{
    poll_.stop();
    emit finished(ok, error);
}

}  // namespace pictures
