// SPDX-License-Identifier: GPL-3.0-or-later
#include "SerialModuleProcess.h"

#include <csignal>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace pictures {

namespace {

// Runs the simulator as a child process and turns its output and its end into two strings to poll:
// the device, and the reason of a failure. Both are filled from QProcess signals, so they change
// only while events are processed after start().
constexpr int StopWaitMs = 3000;

}  // namespace

SerialModuleProcess::SerialModuleProcess(QString simProgram, QString model, QObject* parent)
    : QObject(parent), program_(std::move(simProgram)), model_(std::move(model))
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // Not left behind when this program dies without cleaning up.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    connect(&process_, &QProcess::readyReadStandardOutput, this, &SerialModuleProcess::readDevice);
    // A process that fails to start never emits finished, so its reason is recorded here.
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            error_ = QStringLiteral("cannot start %1: %2").arg(program_, process_.errorString());
    });
    // Any end counts as an error, even status 0, but an earlier reason is kept.
    connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus) {
        if (error_.isEmpty())
            error_ = QStringLiteral("%1 serial ended with status %2").arg(program_).arg(code);
    });
}

SerialModuleProcess::~SerialModuleProcess()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // The handlers must not take this deliberate stop for a failure.
    process_.blockSignals(true);
    process_.terminate();
    // Blocks for at most about 6 s: 3 s after terminate, 3 s more after kill.
    if (!process_.waitForFinished(StopWaitMs)) {
        process_.kill();
        process_.waitForFinished(StopWaitMs);
    }
}

void SerialModuleProcess::start()
{
    process_.start(program_, {QStringLiteral("serial"), QStringLiteral("--model"), model_});
}

void SerialModuleProcess::readDevice()
{
    const QByteArray more = process_.readAllStandardOutput();
    if (!device_.isEmpty())
        return;  // only the first line means anything
    out_ += more;
    // Output may arrive in pieces: "/dev/pt" alone leaves the device empty, and "s/5\n" after it
    // completes "/dev/pts/5".
    const qsizetype end = out_.indexOf('\n');
    if (end >= 0)
        device_ = QString::fromLocal8Bit(out_.left(end)).trimmed();
}

}  // namespace pictures
