// SPDX-License-Identifier: GPL-3.0-or-later
// The lab side of the upgrade tests: an engine in the PC's namespace, p7sim's boot loader or
// curl in a module's namespace, and a record of everything the engine reported.
#pragma once

#include "EventLoopWait.h"
#include "UpgradeEngine.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace p7test {

inline const QString PcIP1 = QStringLiteral("10.77.1.1");
inline const QString PcIP2 = QStringLiteral("10.77.2.1");
inline const QString M1IP = QStringLiteral("10.77.1.10");
inline const QString M2IP = QStringLiteral("10.77.2.10");
inline const QString SimMAC = QStringLiteral("02 00 4C 11 22 33");

struct SentBlock {
    int number;
    int length;
    bool resend;
    bool operator==(const SentBlock&) const = default;
};

// Everything an engine reports, in order.
struct EngineRecord {
    explicit EngineRecord(p7::UpgradeEngine& engine);
    std::vector<std::pair<QString, QString>> statuses;
    std::vector<int> progress;
    std::vector<p7::UpgradeVerdict> verdicts;
    std::vector<SentBlock> blocks;
    QStringList details;
    QStringList messages;
    bool hasStatus(const char* key) const;
};

// A program running in a lab namespace, its stdout collected line by line.
class LabProcess {
public:
    LabProcess(const QString& host, const QString& program, const QStringList& args);
    ~LabProcess();
    bool waitForLine(const QString& line, int timeoutMs);
    bool waitForExit(int timeoutMs);
    QStringList lines() const { return m_lines; }
    int count(const QString& prefix) const;
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_pending;
    QStringList m_lines;
};


class UpgradeLab : public ::testing::Test {
protected:
    void SetUp() override;

    // An image file: a tag, then payloadSize bytes of a fixed pseudo-random pattern.
    QString writeImage(const QByteArray& tag, qsizetype payloadSize, const QString& name = "image.bin");
    QByteArray readFile(const QString& path) const;
    // p7sim boot in the host's namespace, ready to be woken; its tag is the image's unless
    // extra options say otherwise.
    std::unique_ptr<LabProcess> startBootSim(const QString& host, const QString& image,
                                             const QStringList& extra = {});
    static p7::UpgradeTimings fastTimings(int searchMs, int resendMs);

    QTemporaryDir m_dir;
    QString m_simOut;
};

}  // namespace p7test
