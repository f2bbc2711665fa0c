// SPDX-License-Identifier: GPL-3.0-or-later
#include "DemoProcess.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

namespace p7 {

namespace {

// Runs the simulator's demo mode as a child process and reports its life through signals. start
// launches it under a timer, readDescription waits for one line of JSON on its standard output and
// emits ready, and onFinished reports an end nobody asked for. ready_ and over_ keep the signals
// consistent: failed comes only before ready, ended only after it, and neither once over_ is set.
constexpr int StopWaitMs = 3000;
constexpr qsizetype MaxDescriptionBytes = 64 * 1024;

}  // namespace

DemoProcess::DemoProcess(QString simProgram, QObject* parent)
    : QObject(parent), program_(std::move(simProgram))
{
    // Its messages go where the program's own go.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&process_, &QProcess::readyReadStandardOutput, this, &DemoProcess::readDescription);
    connect(&process_, &QProcess::finished, this, &DemoProcess::onFinished);
    // A program that cannot be started does not emit finished, so this is the only report of it.
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(QStringLiteral("cannot start %1: %2").arg(program_, process_.errorString()));
    });
    startTimer_.setSingleShot(true);
    connect(&startTimer_, &QTimer::timeout, this, [this] {
        // fail goes first: stop sets over_, after which fail would stay silent.
        fail(QStringLiteral("%1 did not start its modules within %2 s").arg(program_).arg(StartTimeoutMs / 1000));
        stop();
    });
}

DemoProcess::~DemoProcess()
{
    stop();
}

QString DemoProcess::defaultSimProgram()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/p7sim");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStandardPaths::findExecutable(QStringLiteral("p7sim"));
}

void DemoProcess::start()
{
    if (program_.isEmpty()) {
        fail(QStringLiteral("p7sim was not found beside the program or on the PATH"));
        return;
    }
    startTimer_.start(StartTimeoutMs);
    process_.start(program_, {QStringLiteral("demo"), QStringLiteral("--parent-pid"),
                              QString::number(QCoreApplication::applicationPid())});
}

void DemoProcess::stop()
{
    startTimer_.stop();
    if (process_.state() == QProcess::NotRunning)
        return;
    // Set before terminate, because onFinished can run inside waitForFinished.
    over_ = true;  // what follows is no surprise
    process_.terminate();
    // Blocks for up to 3 s, then up to 3 s more after the kill.
    if (!process_.waitForFinished(StopWaitMs)) {
        process_.kill();
        process_.waitForFinished(StopWaitMs);
    }
}

void DemoProcess::readDescription()
{
    // Read even when ignored, so that output does not pile up in the buffer.
    const QByteArray more = process_.readAllStandardOutput();
    if (ready_ || over_)
        return;  // only the first line means anything
    out_ += more;
    const qsizetype end = out_.indexOf('\n');
    // The line may arrive in pieces; without a newline yet, the next call continues from out_.
    if (end < 0) {
        if (out_.size() > MaxDescriptionBytes)
            fail(QStringLiteral("%1 printed no description").arg(program_));
        return;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(out_.left(end), &parseError);
    QString why = doc.isObject() ? QString() : parseError.errorString();
    const auto info = doc.isObject() ? DemoInfoFromJson(doc.object(), why) : std::nullopt;
    if (!info) {
        fail(QStringLiteral("%1 printed a description that does not read: %2").arg(program_, why));
        stop();
        return;
    }
    startTimer_.stop();
    info_ = *info;
    ready_ = true;
    emit ready(info_);
}

void DemoProcess::onFinished(int exitCode, QProcess::ExitStatus status)
{
    startTimer_.stop();
    const QString how = status == QProcess::CrashExit
                            ? QStringLiteral("%1 crashed").arg(program_)
                            : QStringLiteral("%1 ended with status %2").arg(program_).arg(exitCode);
    // Ending before the description is a failed start, even with status 0.
    if (!ready_)
        fail(how);
    else if (!over_) {
        over_ = true;
        emit ended(how);
    }
}

void DemoProcess::fail(const QString& reason)
{
    // Lets only the first reason through.
    if (over_ || ready_)
        return;
    over_ = true;
    emit failed(reason);
}

}  // namespace p7
