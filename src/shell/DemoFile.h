// SPDX-License-Identifier: GPL-3.0-or-later
// The running demo's description. "p7sim demo" plays simulated modules on loopback addresses of
// its own and publishes where they are in a small JSON file (written atomically, removed when it
// ends), so that p7config's window and "p7ctl --demo" reach the same modules: a change made from
// the command line shows in the window. A file whose process is gone is stale and is ignored.
#pragma once

#include "NetScope.h"
#include "UpgradePackets.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace p7 {

struct DemoInfo {
    qint64 pid = 0;             // the p7sim demo process
    QString pcAddress;          // this computer's side, e.g. 127.77.0.1
    QString broadcastAddress;   // where the PC's broadcasts go: the simulated modules listen there
    upgrade::UpgradePortMap upgradePorts;
    QString serialPort;         // the pty of the simulated serial module
    QString firmwareFile;       // an image the simulated boot loader takes

    NetScope scope() const;
    // The description, with extra (what else the demo tells, e.g. its modules) added.
    QJsonObject toJson(const QJsonObject& extra = {}) const;
};

// Checks every field; the addresses must be loopback ones, so that a file someone else wrote
// cannot send a demo's datagrams off the machine. Empty optional with the reason.
std::optional<DemoInfo> DemoInfoFromJson(const QJsonObject& json, QString& error);

// $P7_DEMO_FILE when set (tests), else $XDG_RUNTIME_DIR/p7config/demo.json, else demo.json in
// the user's config folder.
QString DemoFilePath();

// Whether pid is a running "p7sim demo" (not another program that got the number since).
bool DemoProcessRunning(qint64 pid);
// Whether a demo may name this serial port: only a pty, so a real port is never a demo's.
bool IsDemoSerialPort(const QString& path);

enum class DemoLookup { Running, NoneRunning, Unusable };

// The demo that runs now. NoneRunning: no file, or a stale one; Unusable: a file that cannot
// be read or trusted, the reason in error.
DemoLookup FindRunningDemo(DemoInfo& info, QString& error);

// Writes the file atomically (the folder made private when it is created); false with the reason.
bool PublishDemo(const QJsonObject& description, QString& error);
// Removes the file when it still describes the demo of pid (another may have taken it over).
void WithdrawDemo(qint64 pid);

}  // namespace p7
