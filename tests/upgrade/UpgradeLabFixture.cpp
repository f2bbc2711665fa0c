// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpgradeLabFixture.h"

#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QFile>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

#include "UpgradePackets.h"

namespace p7test {

// Records an engine's signals in memory and runs programs in lab network namespaces, so that a
// test can wait on either and compare the two sides afterwards. The connections capture the
// record's address but last as long as the engine, so a record must stay where it was built while
// the engine can still emit. A process's stdout reaches its list of lines through Qt signals, and
// the waits look only at that list and the process state. The fixture writes the image first,
// since the simulated boot loader may take its tag from that file.
EngineRecord::EngineRecord(p7::UpgradeEngine& engine)
{
    QObject::connect(&engine, &p7::UpgradeEngine::statusChanged, &engine,
                     [this](const QString& key, const QString& suffix) { statuses.emplace_back(key, suffix); });
    QObject::connect(&engine, &p7::UpgradeEngine::progressChanged, &engine,
                     [this](int percent) { progress.push_back(percent); });
    QObject::connect(&engine, &p7::UpgradeEngine::finished, &engine,
                     [this](p7::UpgradeVerdict verdict) { verdicts.push_back(verdict); });
    QObject::connect(&engine, &p7::UpgradeEngine::blockSent, &engine,
                     [this](int n, int length, bool resend) { blocks.push_back({n, length, resend}); });
    QObject::connect(&engine, &p7::UpgradeEngine::detailChanged, &engine,
                     [this](const QString& text) { details << text; });
    QObject::connect(&engine, &p7::UpgradeEngine::messageRequested, &engine,
                     [this](const QString& key) { messages << key; });
}

bool EngineRecord::hasStatus(const char* key) const
{
    for (const auto& [k, suffix] : statuses)
        if (k == QLatin1String(key))
            return true;
    return false;
}

LabProcess::LabProcess(const QString& host, const QString& program, const QStringList& args)
{
    const QString ns = qEnvironmentVariable("P7_LAB_PREFIX") + QLatin1Char('-') + host;
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
        // A read may end in mid-line: "rea" stays pending until "dy\n" completes "ready". Decoding
        // whole lines also keeps a multi-byte character that was split between reads intact. A
        // last line without a newline is never listed.
        m_pending += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            m_lines << QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
        }
    });
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("ip"), QStringList{"netns", "exec", ns, program} + args);
}

LabProcess::~LabProcess()
{
    // Stopped here because m_process is declared first and so destroyed last: output arriving
    // during this wait still finds m_pending and m_lines alive.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool LabProcess::waitForLine(const QString& line, int timeoutMs)
{
    // An early exit ends the wait too, so the list is checked again to tell the line from the
    // exit. The line must match whole, and one received before the call counts.
    return waitFor([&] { return m_lines.contains(line) || m_process.state() == QProcess::NotRunning; },
                           timeoutMs)
        && m_lines.contains(line);
}

bool LabProcess::waitForExit(int timeoutMs)
{
    return waitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
}

int LabProcess::count(const QString& prefix) const
{
    int n = 0;
    for (const QString& line : m_lines)
        n += line.startsWith(prefix);
    return n;
}

void UpgradeLab::SetUp()
{
    if (qEnvironmentVariableIsEmpty("P7_LAB_PREFIX"))
        GTEST_SKIP() << "runs only inside the network lab (tests/lab/with-lab.sh)";
    ASSERT_TRUE(m_dir.isValid());
    m_simOut = m_dir.filePath("received.bin");
}

QString UpgradeLab::writeImage(const QByteArray& tag, qsizetype payloadSize, const QString& name)
{
    QByteArray bytes = tag;
    // Seeded with the size: equal sizes give equal bytes in every run.
    QRandomGenerator pattern(payloadSize);
    for (qsizetype i = 0; i < payloadSize; ++i)
        bytes.append(static_cast<char>(pattern.bounded(256)));
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // EXPECT, since ASSERT cannot be used in a function that returns a value; the path is returned
    // even if writing failed.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    return path;
}

QByteArray UpgradeLab::readFile(const QString& path) const
{
    // An unreadable file gives the same empty result as an empty one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::unique_ptr<LabProcess> UpgradeLab::startBootSim(const QString& host, const QString& image,
                                                     const QStringList& extra)
{
    QStringList args = {"boot", "--mac", SimMAC, "--out", m_simOut, "--bootp-interval", "300"};
    if (!extra.contains("--tag"))
        args << "--tag-from" << image;
    auto sim = std::make_unique<LabProcess>(host, QStringLiteral(P7SIM_PATH), args + extra);
    // Waiting for "ready" keeps the caller from waking a boot loader that is not up yet. On
    // failure the test is marked failed but still gets a non-null process.
    EXPECT_TRUE(sim->waitForLine("ready", 10000)) << "p7sim boot did not start";
    return sim;
}

p7::UpgradeTimings UpgradeLab::fastTimings(int searchMs, int resendMs)
{
    return {searchMs, resendMs, p7::upgrade::ResendsPerAttempt};
}

}  // namespace p7test
