// SPDX-License-Identifier: GPL-3.0-or-later
// "p7sim demo": everything "p7config --demo" shows, in one process, on loopback addresses of its
// own so that nothing leaves the machine and no root is needed: XB and XC modules on UDP (one
// with a cloud block, one with a firmware too old to be supported, one that rejects the factory
// login, three fresh from the factory on one address), a module in its boot loader that takes an upgrade for any of them (again and again),
// and an XB module on a pty for the serial tab. It takes the first free 127.77.N.0/24: the PC is
// .1, the modules listen on .255 (where the PC's "broadcasts" go) and answer from .10 up (the fresh
// ones from .250); the module's own broadcasts go to the PC at .1. A module takes an address
// and a login written to it when it restarts, and is silent for a second while it does; once
// upgraded it reports the demo image's version. The upgrade's privileged ports are moved up.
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
#include <QMap>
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
// The version a module reports once it has taken the demo's image.
constexpr int DemoFirmwareVersion = 2007;
constexpr int MaxBoxes = 1000;
constexpr int DemoAckDelayMs = 3;  // a transfer takes about a second, so its progress shows
// Tests that restart modules and read them back at once start the demo with a shorter restart.
constexpr char RestartMsVariable[] = "P7SIM_DEMO_RESTART_MS";
constexpr int MaxRestartMs = 60000;

QString address(int subnet, int host)
{
    return QStringLiteral("%1%2.%3").arg(QLatin1String(demo::SubnetPrefix)).arg(subnet).arg(host);
}

// The boxes fresh from the factory beyond the table's three: MAC 02 77 00 01 HH LL, box number
// HH LL from 3 on.
QString boxMac(int box)
{
    return QStringLiteral("02 77 00 01 %1 %2").arg(box >> 8, 2, 16, QLatin1Char('0')).arg(box & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// What the demo tells of each of its modules, in the form a module's JSON description takes,
// with what it shows ("note"): the table's modules, its first `boxes` fresh ones, then more
// fresh ones up to `boxes`.
// Host of the twin (--twin): a second XB under the plain XB's MAC.
constexpr int TwinHost = 60;

std::vector<QJsonObject> demoEntries(int subnet, int restartMs, int boxes, bool twin)
{
    std::vector<QJsonObject> out;
    int box = 0;
    for (std::size_t i = 0; i < std::size(demo::Modules); ++i) {
        const demo::Module& m = demo::Modules[i];
        if (m.sharedHost == demo::FactoryHost && box++ >= boxes)
            continue;
        QJsonObject o{{"ip", address(subnet, demo::HostOf(static_cast<int>(i)))},
                      {"mac", demo::MacOf(static_cast<int>(i))},
                      {"kind", QLatin1String(m.kind)},
                      {"name", QLatin1String(m.name)},
                      {"version", m.version},
                      {"restartMs", restartMs},
                      {"note", QLatin1String(m.note)}};
        if (*m.password)
            o.insert("password", QLatin1String(m.password));
        if (m.cloud) {
            o.insert("cloudId", QLatin1String(demo::CloudId));
            o.insert("cloudCode", QLatin1String(demo::CloudCode));
        }
        out.push_back(o);
    }
    for (; box < boxes; ++box)
        out.push_back(QJsonObject{{"ip", address(subnet, demo::FactoryHost)},
                                  {"mac", boxMac(box)},
                                  {"kind", "XB"},
                                  {"name", QStringLiteral("Fresh %1").arg(box + 1)},
                                  {"version", 2005},
                                  {"restartMs", restartMs},
                                  {"note", "fresh from the factory: shares the factory address"}});
    if (twin)
        out.push_back(QJsonObject{{"ip", address(subnet, TwinHost)},
                                  {"mac", demo::MacOf(demo::PlainXB)},
                                  {"kind", "XB"},
                                  {"name", "Twin XB"},
                                  {"version", 2005},
                                  {"restartMs", restartMs},
                                  {"note", "answers under the plain XB's MAC: a command to it reaches both"}});
    return out;
}

std::vector<UdpModuleConfig> demoModules(const std::vector<QJsonObject>& entries, const QStringList& silent,
                                         const QStringList& staleSender, const QMap<QString, int>& wrongHost,
                                         QString& error)
{
    std::vector<UdpModuleConfig> configs;
    for (QJsonObject o : entries) {
        o.remove("note");
        // A module that died on the line: it answers nothing at all.
        if (silent.contains(o.value("mac").toString().remove(' ').toUpper()))
            o.insert("fault", "silent");
        // One whose new address shows in its replies while it still answers from the old one.
        else if (staleSender.contains(o.value("mac").toString().remove(' ').toUpper()))
            o.insert("fault", "stale-sender");
        // One that ends at another host of its subnet than the static address it was given.
        else if (const auto host = wrongHost.find(o.value("mac").toString().remove(' ').toUpper()); host != wrongHost.end()) {
            o.insert("fault", "wrong-address");
            o.insert("answerFromIp", o.value("ip").toString().section('.', 0, 2) + QLatin1Char('.') + QString::number(*host));
        }
        o.insert("takesWrittenLogin", true);  // as real modules do
        auto config = moduleFromJson(o, error);
        if (!config)
            return {};
        configs.push_back(*config);
    }
    return configs;
}

QJsonArray modulesJson(const std::vector<QJsonObject>& entries)
{
    QJsonArray list;
    for (const QJsonObject& o : entries) {
        QJsonObject shown = o;
        shown.remove("password");
        shown.remove("cloudId");
        shown.remove("cloudCode");
        list.append(shown);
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
    std::vector<QJsonObject> entries;  // what it plays, as described
    std::unique_ptr<UdpSim> udp;
    std::unique_ptr<BootLoader> boot;
};

// How the demo is played: from the command line.
struct DemoSettings {
    int restartMs = demo::RestartMs;
    int boxes = 3;
    bool twin = false;
    QString statePath;
    QStringList silent;  // compact MACs of the modules that answer nothing
    QStringList staleSender;  // compact MACs of the modules that keep answering from their first address
    QMap<QString, int> wrongHost;  // compact MACs of the modules that take another host than written
};

bool startNetwork(DemoNetwork& net, const QString& runFolder, const DemoSettings& settings, QString& error)
{
    BootOptions boot;
    std::copy_n(DemoHardwareTag, upgrade::ImageTagLen, boot.tag.begin());
    boot.outPath = runFolder + QStringLiteral("/received.bin");
    boot.ports = DemoPorts;
    boot.rearm = true;
    boot.ackDelayMs = DemoAckDelayMs;
    for (const QJsonObject& o : demoEntries(0, settings.restartMs, settings.boxes, settings.twin)) {
        Mac mac{};
        (void)MacTextToBytes(o.value("mac").toString().toStdString(), mac);
        boot.macs.push_back(mac);
    }
    for (int subnet = 0; subnet <= 255; ++subnet) {
        net.entries = demoEntries(subnet, settings.restartMs, settings.boxes, settings.twin);
        auto configs = demoModules(net.entries, settings.silent, settings.staleSender, settings.wrongHost, error);
        if (configs.empty())
            return false;
        QString quiet;
        QTextStream sink(&quiet);
        auto udp = std::make_unique<UdpSim>(std::move(configs), settings.statePath, address(subnet, 255));
        udp->setAnswerFromModuleAddress(true);
        udp->setExclusive(true);  // two demos started together never share a subnet
        if (!udp->start(sink))
            continue;
        boot.bindAddress = QHostAddress(address(subnet, 255));
        boot.broadcast = QHostAddress(address(subnet, 1));
        // A module upgraded here runs the demo's image from then on, and says so in its search reply.
        boot.upgraded = [sim = udp.get()](const Mac& mac) { sim->setVersionOf(mac, DemoFirmwareVersion); };
        auto loader = std::make_unique<BootLoader>(boot, nullptr);
        if (!loader->start())
            continue;
        net.subnet = subnet;
        net.udp = std::move(udp);
        net.boot = std::move(loader);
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
    const QCommandLineOption boxesOpt(
        "boxes",
        QStringLiteral("How many modules fresh from the factory share the factory address (default 3; "
                       "the first three are the table's, more get the MACs 02 77 00 01 00 03 up)."),
        "N");
    const QCommandLineOption stateOpt("state",
                                      "Write the simulated modules' state as JSON to FILE at start and after every "
                                      "change, with what each received (as \"p7sim udp --state\").",
                                      "FILE");
    parser.addOption(parentOpt);
    parser.addOption(restartOpt);
    parser.addOption(boxesOpt);
    const QCommandLineOption twinOpt("twin", QStringLiteral("Also a second XB at host %1 under the MAC of \"Demo XB\" "
                                                            "(two modules under one MAC).")
                                                 .arg(TwinHost));
    const QCommandLineOption silentOpt("silent", "This module (its MAC) answers nothing, as one that died; repeated, several.",
                                       "MAC");
    parser.addOption(stateOpt);
    parser.addOption(twinOpt);
    parser.addOption(silentOpt);
    const QCommandLineOption staleOpt("stale-sender",
                                      "This module (its MAC) reports a new address after its restart, yet answers "
                                      "from the one it had; repeated, several.",
                                      "MAC");
    parser.addOption(staleOpt);
    const QCommandLineOption wrongHostOpt("wrong-host",
                                          "This module (MAC=N) takes host N of the demo's subnet when a static address "
                                          "is written to it, whatever the address; repeated, several.",
                                          "MAC=N");
    parser.addOption(wrongHostOpt);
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

    DemoSettings settings;
    settings.restartMs = restartMs;
    settings.statePath = parser.value(stateOpt);
    settings.twin = parser.isSet(twinOpt);
    for (QString mac : parser.values(silentOpt))
        settings.silent << mac.remove(' ').remove(':').remove('-').toUpper();
    for (QString mac : parser.values(staleOpt))
        settings.staleSender << mac.remove(' ').remove(':').remove('-').toUpper();
    for (const QString& pair : parser.values(wrongHostOpt)) {
        QString mac = pair.section('=', 0, 0);
        bool hostOk = false;
        const int host = pair.section('=', 1).toInt(&hostOk);
        if (!hostOk || host < 2 || host > 254) {
            err << "p7sim demo: --wrong-host takes MAC=N with N from 2 to 254, not \"" << pair << "\"\n";
            return 2;
        }
        settings.wrongHost.insert(mac.remove(' ').remove(':').remove('-').toUpper(), host);
    }
    if (parser.isSet(boxesOpt)) {
        bool boxesOk = false;
        settings.boxes = parser.value(boxesOpt).toInt(&boxesOk);
        if (!boxesOk || settings.boxes < 0 || settings.boxes > MaxBoxes) {
            err << "p7sim demo: --boxes takes a whole number from 0 to " << MaxBoxes << ", not \""
                << parser.value(boxesOpt) << "\"\n";
            return 2;
        }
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
    if (!startNetwork(net, run.path(), settings, error)) {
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
        {{"modules", modulesJson(net.entries)},
         {"receivedFile", run.filePath(QStringLiteral("received.bin"))},
         {"firmwareVersion", DemoFirmwareVersion}});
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
