// SPDX-License-Identifier: GPL-3.0-or-later
// p7sim's boot loader in the lab's module namespace m1, for the tests of "p7ctl upgrade".
#pragma once

#include "LabFixture.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace ctltest {

// Started in m1, ready to be woken; its tag is the image's unless extra options say otherwise.
class BootLoader {
public:
    BootLoader(const QString& image, const QString& out, const QStringList& extra)
    {
        const QString ns = qEnvironmentVariable("P7_LAB_PREFIX") + "-m1";
        QStringList args{"netns", "exec", ns, P7SIM_PATH, "boot", "--mac", BootMac, "--out", out,
                         "--bootp-interval", "300"};
        if (!extra.contains("--tag"))
            args << "--tag-from" << image;
        process_.start("ip", args + extra);
        ready_ = process_.waitForStarted(5000) &&
                 labtest::waitFor([&] { return process_.canReadLine(); }, 10000) &&
                 process_.readLine().trimmed() == "ready";
    }
    ~BootLoader()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    bool ready() const { return ready_; }
    // What the module printed since the last call: "wake", "request", "data N ..." lines.
    QString output()
    {
        process_.waitForReadyRead(100);
        return QString::fromUtf8(process_.readAllStandardOutput());
    }
    // Waits until the module has printed text (say "data 1 "); what it printed is kept in seen().
    bool waitForOutput(const QString& text, int timeoutMs)
    {
        return labtest::waitFor([&] {
            seen_ += QString::fromUtf8(process_.readAllStandardOutput());
            return seen_.contains(text);
        }, timeoutMs);
    }
    const QString& seen() const { return seen_; }
    static inline const QString BootMac = "02 00 4C 00 00 01";

private:
    QProcess process_;
    bool ready_ = false;
    QString seen_;
};

}  // namespace ctltest
