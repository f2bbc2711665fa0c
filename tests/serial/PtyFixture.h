// SPDX-License-Identifier: GPL-3.0-or-later
// Pty pairs for the serial tests, and p7sim's serial mode on one of them.
#pragma once

#include "SerialLog.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSocketNotifier>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

namespace p7test {

// A pty pair: the test (or p7sim) holds the master, the program under test opens the slave by
// its path as it would open /dev/ttyUSB0.
class PtyPair {
public:
    explicit PtyPair(bool inheritable = false)
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | (inheritable ? 0 : O_CLOEXEC));
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        if (const char* name = ::ptsname(master_))
            slave_ = QString::fromLocal8Bit(name);
    }
    ~PtyPair() { closeMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return master_ >= 0 && !slave_.isEmpty(); }
    int master() const { return master_; }
    QString slavePath() const { return slave_; }
    void closeMaster()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    QString slave_;
};

// "p7sim serial" playing a module on the master of a pty pair that it inherits.
class SimModule {
public:
    // Starts the module; device() is then the path the PC opens. Empty on failure (see error()).
    bool start(const QString& model, const QStringList& extra = {})
    {
        PtyPair pty(true);
        if (!pty.ok()) {
            error_ = "no pty";
            return false;
        }
        statePath_ = dir_.filePath("state.json");
        QStringList args{"serial", "--fd", QString::number(pty.master()), "--model", model,
                         "--state", statePath_};
        process_.setProgram(P7SIM_PATH);
        process_.setArguments(args + extra);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
        const bool started = process_.waitForStarted(10000);
        pty.closeMaster();  // the sim holds it now
        if (!started) {
            error_ = process_.errorString();
            return false;
        }
        while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        device_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
        if (device_ != pty.slavePath()) {
            error_ = "p7sim said \"" + device_ + "\": " + process_.readAllStandardError();
            return false;
        }
        return true;
    }
    ~SimModule()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000))
                process_.kill();
            process_.waitForFinished(5000);
        }
    }

    QString device() const { return device_; }
    QString error() const { return error_; }
    QJsonObject state() const
    {
        QFile file(statePath_);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString statePath_;
    QString device_;
    QString error_;
};

// Log lines as they were raised, with the time since the recorder was made.
struct RecordedLine {
    p7::SerialLogLine line;
    qint64 ms;
};

class LogRecorder {
public:
    LogRecorder() { clock_.start(); }
    void add(const p7::SerialLogLine& line) { lines.push_back({line, clock_.elapsed()}); }
    std::vector<const RecordedLine*> withKey(const QString& key) const
    {
        std::vector<const RecordedLine*> found;
        for (const RecordedLine& r : lines)
            if (r.line.keys.contains(key))
                found.push_back(&r);
        return found;
    }
    std::vector<RecordedLine> lines;

private:
    QElapsedTimer clock_;
};

}  // namespace p7test
