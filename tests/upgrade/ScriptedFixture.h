// SPDX-License-Identifier: GPL-3.0-or-later
// The engine on loopback against a boot loader the test plays (ScriptedBootLoader), with what
// it reports recorded in order; shared by the scripted tests of the transfer and of the image.
#pragma once

#include "ScriptedBootLoader.h"

#include "BoundSockets.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace p7test {

using namespace p7;

inline const QByteArray Tag = QByteArrayLiteral("LB01");

// Everything an engine reports, in order.
struct Record {
    explicit Record(UpgradeEngine& engine)
    {
        QObject::connect(&engine, &UpgradeEngine::finished, [this](UpgradeVerdict v) { verdicts.push_back(v); });
        QObject::connect(&engine, &UpgradeEngine::statusChanged,
                         [this](const QString& key, const QString&) { statuses << key; });
        QObject::connect(&engine, &UpgradeEngine::noted, [this](const UpgradeNote& n) { notes.push_back(n); });
        QObject::connect(&engine, &UpgradeEngine::blockSent, [this](int n, int length, bool resend) {
            blocks.push_back({n, length, resend});
        });
        QObject::connect(&engine, &UpgradeEngine::cancellableChanged, [this](bool on) { cancellable.push_back(on); });
        QObject::connect(&engine, &UpgradeEngine::detailChanged, [this](const QString& text) { details << text; });
    }
    struct Block {
        int number, length;
        bool resend;
        bool operator==(const Block&) const = default;
    };
    std::vector<UpgradeVerdict> verdicts;
    QStringList statuses;
    std::vector<UpgradeNote> notes;
    std::vector<Block> blocks;
    std::vector<bool> cancellable;
    QStringList details;
    bool verdictWithin(int ms) { return waitFor([&] { return !verdicts.empty(); }, ms); }
};

class UpgradeScripted : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString image(qsizetype payload, const QByteArray& tag = Tag, const QString& name = "image.bin", int seed = 31)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray bytes = tag;
        for (qsizetype i = 0; i < payload; ++i)
            bytes.append(static_cast<char>(i * seed));
        file.write(bytes);
        return file.fileName();
    }
    UpgradeTarget target(const QString& file) const { return {module.moduleIP(), module.targetMacText(), file}; }
    // No socket of this process is left on the subnet: the attempt has let go of its ports.
    bool endpointsClosed() const
    {
        for (const auto& s : sockettest::boundUdpSockets(QCoreApplication::applicationPid()))
            if (s.address.toString() == module.pcIP())
                return false;
        return true;
    }

    QTemporaryDir dir;
    ScriptedBootLoader module;
};

}  // namespace p7test
