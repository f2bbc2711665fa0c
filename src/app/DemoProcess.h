// SPDX-License-Identifier: GPL-3.0-or-later
// "p7config --demo" runs its simulated modules in a "p7sim demo" child: this starts it, hands on
// its description once it is ready, and stops it with the program. The child also ends by
// itself when the program is killed (it follows its parent), so none is left behind.
#pragma once

#include "DemoFile.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

namespace p7 {

class DemoProcess : public QObject {
    Q_OBJECT
public:
    // How long p7sim may take to start its modules.
    static constexpr int StartTimeoutMs = 20000;

    explicit DemoProcess(QString simProgram, QObject* parent = nullptr);
    // Stops the child.
    ~DemoProcess() override;

    // p7sim beside this program (the build folder, the installed bin folder), else on the PATH;
    // empty when there is none.
    static QString defaultSimProgram();

    void start();
    // Asks the child to end and waits briefly for it; it withdraws its description.
    void stop();

    bool isReady() const { return ready_; }
    const DemoInfo& info() const { return info_; }
    qint64 processId() const { return process_.processId(); }

signals:
    void ready(const p7::DemoInfo& info);
    // It could not start; nothing runs.
    void failed(const QString& reason);
    // It ended by itself after it was ready.
    void ended(const QString& reason);

private:
    void readDescription();
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void fail(const QString& reason);

    QString program_;
    QProcess process_;
    QTimer startTimer_;
    QByteArray out_;
    DemoInfo info_;
    bool ready_ = false;
    bool over_ = false;
};

}  // namespace p7
