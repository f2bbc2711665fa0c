// Runs p7ctl as a technician's script would, and keeps what it printed and how it ended.
#pragma once

#include <QJsonDocument>
#include <QProcess>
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

// Every run gets a fresh settings folder, so no file of the machine's is read or written.
inline CtlRun runCtl(const QStringList& args, int timeoutMs = 60000)
{
    static QTemporaryDir configDir;
    QProcess p;
    p.setProgram(QStringLiteral(P7CTL_PATH));
    p.setArguments(QStringList{QStringLiteral("--config-dir"), configDir.path()} + args);
    p.start();
    CtlRun run;
    if (!p.waitForFinished(timeoutMs)) {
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

}  // namespace ctltest
