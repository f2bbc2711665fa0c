// SPDX-License-Identifier: GPL-3.0-or-later
// "p7sim demo": everything "p7config --demo" shows, in one process, on loopback addresses of its
// own so that nothing leaves the machine and no root is needed: XB and XC modules on UDP (one
// with a cloud block, one with a firmware too old to be supported, one that rejects the factory
// login, three fresh from the factory on one address), a module in its boot loader that takes an upgrade for any of them (again and again),
// and an XB module on a pty for the serial tab. It takes the first free 127.77.N.0/24: the PC is
// .1, the modules listen on .255 (where the PC's "broadcasts" go) and answer from .10 up (the fresh
// ones from .250); the module's own broadcasts go to the PC at .1. A module takes an address
// written to it when it restarts, and is silent for a second while it does. The upgrade's privileged ports are moved up.
//
// When ready it prints its description as one JSON line and publishes it (DemoFile.h); it ends,
// withdrawing it, on SIGTERM, SIGINT or SIGHUP, or with the process named by --parent-pid.
#include "BootLoader.h"
#include "ParentProcess.h"
#include "SerialSimLine.h"
#include "SimMode.h"
#include "UdpModuleJson.h"
#include "UdpSim.h"

#include "DemoFile.h"
#include "DemoModules.h"
#include "Unit_ProFun.h"
#include "XaBody.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace p7sim {

namespace {

using namespace p7;

// Unprivileged stand-ins for ports 9, 67, 68 and 69; the transfer ports need no privilege.
constexpr upgrade::UpgradePortMap DemoPorts{40009, 40067, 40068, 40069, upgrade::TransferPort,
                                            upgrade::ModuleTransferPort};
constexpr char DemoHardwareTag[] = "P7DM";
constexpr int DemoImageBytes = 100 * 1024;
constexpr int DemoAckDelayMs = 3;  // a transfer takes about a second, so its progress shows
// Tests that restart modules and read them back at once start the demo with a shorter restart.
constexpr char RestartMsVariable[] = "P7SIM_DEMO_RESTART_MS";
constexpr int MaxRestartMs = 60000;

QString address(int subnet, int host)
{
    return QStringLiteral("%1%2.%3").arg(QLatin1String(demo::SubnetPrefix)).arg(subnet).arg(host);
}

// What the demo tells of module i, in the form a module's JSON description takes.
QJsonObject moduleJson(int subnet, std::size_t i, int restartMs)
{
    const demo::Module& m = demo::Modules[i];
    return QJsonObject{{"ip", address(subnet, demo::HostOf(static_cast<int>(i)))},
                       {"mac", demo::MacOf(static_cast<int>(i))},
                       {"kind", QLatin1String(m.kind)},
                       {"name", QLatin1String(m.name)},
                       {"version", m.version},
                       {"restartMs", restartMs}};
}

std::vector<UdpModuleConfig> demoModules(int subnet, int restartMs, QString& error)
{
    std::vector<UdpModuleConfig> configs;
    for (std::size_t i = 0; i < std::size(demo::Modules); ++i) {
        const demo::Module& m = demo::Modules[i];
        QJsonObject o = moduleJson(subnet, i, restartMs);
        if (*m.password)
            o.insert("password", QLatin1String(m.password));
        if (m.cloud) {
            o.insert("cloudId", QLatin1String(demo::CloudId));
            o.insert("cloudCode", QLatin1String(demo::CloudCode));
        }
        auto config = moduleFromJson(o, error);
        if (!config)
            return {};
        configs.push_back(*config);
    }
    return configs;
}

QJsonArray modulesJson(int subnet, int restartMs)
{
    QJsonArray list;
    for (std::size_t i = 0; i < std::size(demo::Modules); ++i) {
        QJsonObject o = moduleJson(subnet, i, restartMs);
        o.insert("note", QLatin1String(demo::Modules[i].note));
        list.append(o);
    }
    return list;
}

bool writeFirmware(const QString& path, QString& error)
{
    QByteArray image(DemoHardwareTag, upgrade::ImageTagLen);
    image.reserve(upgrade::ImageTagLen + DemoImageBytes);
    for (int i = 0; i < DemoImageBytes; ++i)
        image.append(static_cast<char>((i * 7 + i / 512) & 0xFF));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size() || !file.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// The network side, on the first subnet whose addresses are free.
struct DemoNetwork {
    int subnet = -1;
    std::unique_ptr<UdpSim> udp;
    std::unique_ptr<BootLoader> boot;
};

bool startNetwork(DemoNetwork& net, const QString& runFolder, int restartMs, QString& error)
{
    BootOptions boot;
    std::copy_n(DemoHardwareTag, upgrade::ImageTagLen, boot.tag.begin());
    boot.outPath = runFolder + QStringLiteral("/received.bin");
    boot.ports = DemoPorts;
    boot.rearm = true;
    boot.ackDelayMs = DemoAckDelayMs;
    for (std::size_t i = 0; i < std::size(demo::Modules); ++i) {
        Mac mac{};
        (void)MacTextToBytes(demo::MacOf(static_cast<int>(i)).toStdString(), mac);
        boot.macs.push_back(mac);
    }
    for (int subnet = 0; subnet <= 255; ++subnet) {
        auto configs = demoModules(subnet, restartMs, error);
        if (configs.empty())
            return false;
        QString quiet;
        QTextStream sink(&quiet);
        auto udp = std::make_unique<UdpSim>(std::move(configs), QString(), address(subnet, 255));
        udp->setAnswerFromModuleAddress(true);
        if (!udp->start(sink))
            continue;
        boot.bindAddress = QHostAddress(address(subnet, 255));
        boot.broadcast = QHostAddress(address(subnet, 1));
        auto loader = std::make_unique<BootLoader>(boot, nullptr);
        if (!loader->start())
            continue;
        net = {subnet, std::move(udp), std::move(loader)};
        return true;
    }
    error = QStringLiteral("every subnet %1N.0/24 is taken").arg(QLatin1String(demo::SubnetPrefix));
    return false;
}

int runDemo(const QStringList& args)
{
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "p7sim demo: what \"p7config --demo\" shows, on loopback addresses of its own (the first "
        "free 127.77.N.0/24): XB and XC modules on UDP, a boot loader that takes upgrades for "
        "them, and an XB module on a pty. Prints its description as one JSON line and publishes "
        "it for \"p7ctl --demo\" in $P7_DEMO_FILE, else $XDG_RUNTIME_DIR/p7config/demo.json, else "
        "demo.json in the user's config folder; runs until stopped.");
    parser.addHelpOption();
    const QCommandLineOption parentOpt("parent-pid", "End when this process (the parent) ends.", "PID");
    const QCommandLineOption restartOpt(
        "restart-ms",
        QStringLiteral("How long a module answers nothing after a restart or a factory reset (default "
                       "$%1, else %2).")
            .arg(QLatin1String(RestartMsVariable))
            .arg(demo::RestartMs),
        "MS");
    parser.addOption(parentOpt);
    parser.addOption(restartOpt);
    parser.process(args);
    const QString restartText = parser.isSet(restartOpt) ? parser.value(restartOpt)
                                                         : qEnvironmentVariable(RestartMsVariable);
    bool restartOk = true;
    const int restartMs = restartText.isEmpty() ? demo::RestartMs : restartText.toInt(&restartOk);
    if (!restartOk || restartMs < 0 || restartMs > MaxRestartMs) {
        err << "p7sim demo: the restart time must be a whole number of milliseconds from 0 to "
            << MaxRestartMs << ", not \"" << restartText << "\"\n";
        return 2;
    }

    // The stop signals end the event loop (main), so that the description is withdrawn.
    if (parser.isSet(parentOpt) && !EndWithParent(parser.value(parentOpt).toLongLong()))
        return 1;  // the parent is gone already

    QTemporaryDir run(QDir::tempPath() + QStringLiteral("/p7sim-demo-XXXXXX"));
    QString error;
    const QString firmware = run.filePath(QStringLiteral("demo-firmware.bin"));
    if (!run.isValid() || !writeFirmware(firmware, error)) {
        err << "p7sim demo: " << (run.isValid() ? error : run.errorString()) << "\n";
        return 1;
    }

    DemoNetwork net;
    if (!startNetwork(net, run.path(), restartMs, error)) {
        err << "p7sim demo: " << error << "\n";
        return 1;
    }

    SerialStartValues start = DefaultSerialStartValues({});
    start.xb.Base.ModName = demo::SerialModuleName;
    const auto body = EncodeXaBody(start.xa);
    SerialSimModule serialModule(KindXB, body.value_or(XaBody{}), start.xb);
    SerialSimLine line(serialModule, {}, DefaultSplitPauseMs, QString());
    QString serialPort;
    const int fd = OpenPtyMaster(error);
    if (fd < 0 || !line.attach(fd, serialPort, error)) {
        err << "p7sim demo: " << error << "\n";
        return 1;
    }

    DemoInfo info;
    info.pid = QCoreApplication::applicationPid();
    info.pcAddress = address(net.subnet, 1);
    info.broadcastAddress = address(net.subnet, 255);
    info.upgradePorts = DemoPorts;
    info.serialPort = serialPort;
    info.firmwareFile = firmware;
    const QJsonObject description = info.toJson(
        {{"modules", modulesJson(net.subnet, restartMs)}, {"receivedFile", run.filePath(QStringLiteral("received.bin"))}});
    if (!PublishDemo(description, error))
        err << "p7sim demo: " << error << " (p7ctl --demo will not find this demo)\n";
    std::fprintf(stdout, "%s\n", QJsonDocument(description).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);

    const int status = QCoreApplication::exec();
    WithdrawDemo(info.pid);
    return status;
}

const bool registered = registerSimMode(
    {"demo", "what \"p7config --demo\" shows: modules, a boot loader and a serial module on loopback",
     &runDemo});

}  // namespace

}  // namespace p7sim
