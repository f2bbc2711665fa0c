// SPDX-License-Identifier: GPL-3.0-or-later
// Runs p7ctl as a technician's script would, and keeps what it printed and how it ended.
#pragma once

#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace ctltest {

struct CtlRun {
    int exitCode = -1;
    QString out;
    QString err;
    QJsonDocument json() const { return QJsonDocument::fromJson(out.toUtf8()); }
};

// How to run it besides its arguments.
struct CtlSetup {
    QString stdoutFile;           // standard output into this file (/dev/full)
    QStringList environment;      // NAME=VALUE added to the environment
    int timeoutMs = 60000;
};

inline CtlRun runProgram(const QString& program, const QStringList& args, const CtlSetup& setup = {})
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    if (!setup.stdoutFile.isEmpty())
        p.setStandardOutputFile(setup.stdoutFile);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& e : setup.environment)
        env.insert(e.section('=', 0, 0), e.section('=', 1));
    p.setProcessEnvironment(env);
    p.start();
    CtlRun run;
    if (!p.waitForFinished(setup.timeoutMs)) {
        p.kill();
        p.waitForFinished();
        run.err = QStringLiteral("p7ctl did not finish in time");
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

// A settings folder of its own, so no file of the machine's is read or written.
inline QString ctlConfigDir()
{
    static QTemporaryDir configDir;
    return configDir.path();
}

inline CtlRun runCtl(const QStringList& args, const CtlSetup& setup = {})
{
    return runProgram(QStringLiteral(P7CTL_PATH), QStringList{QStringLiteral("--config-dir"), ctlConfigDir()} + args,
                      setup);
}

}  // namespace ctltest
