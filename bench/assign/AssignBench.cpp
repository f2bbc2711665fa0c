// SPDX-License-Identifier: GPL-3.0-or-later
// assign_bench [COUNT] [RESTART_MS]: COUNT simulated XB modules (default 100) that all answer from
// one loopback address, as a box fresh from the factory does, get a range of addresses through
// AddressAssignment: each is read, written (base, port, restart) and found again at its new
// address. One address answers one request at a time, so the floor is the modules one after
// another, each its write sequence's two 500 ms steps and the pacing of its four datagrams, plus
// the last one's restart. Target: the whole job within 1.3 times the floor, every module found at
// its own new address. Loopback only: nothing leaves the machine.
#include "AddressAssignment.h"
#include "AddressPlan.h"
#include "EventLoopWait.h"
#include "LoopbackSubnet.h"
#include "RequestBook.h"
#include "SendPacer.h"
#include "Unit_AppLang.h"
#include "Unit_Udp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace p7;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100;
    const int restartMs = argc > 2 ? std::atoi(argv[2]) : 1000;
    if (count < 1 || count > 200 || restartMs < 0) {
        std::fprintf(stderr, "usage: assign_bench [COUNT 1-200] [RESTART_MS]\n");
        return 2;
    }
    SetUiLanguage(UiLanguage::English);
    const QString subnet = p7test::randomLoopbackSubnet();
    QTemporaryDir dir;
    QJsonArray modules;
    for (int i = 0; i < count; ++i)
        modules.append(QJsonObject{{"ip", subnet + "250"},
                                   {"mac", QStringLiteral("02:55:00:00:%1:%2").arg(i / 256, 2, 16, QLatin1Char('0'))
                                               .arg(i % 256, 2, 16, QLatin1Char('0'))},
                                   {"kind", "XB"},
                                   {"name", QStringLiteral("Fresh %1").arg(i + 1)},
                                   {"restartMs", restartMs}});
    QFile config(dir.filePath("modules.json"));
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(QJsonDocument(QJsonObject{{"modules", modules}}).toJson()) < 0)
        return 2;
    config.close();
    const QString statePath = dir.filePath("state.json");
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(P7SIM_PATH), {"udp", "--config", config.fileName(), "--bind", subnet + "255",
                                           "--own-addresses", "--state", statePath});
    if (!sim.waitForStarted(5000) || !p7test::waitFor([&] { return QFile::exists(statePath); }, 10000)) {
        std::fprintf(stderr, "assign_bench: the simulated modules did not start\n");
        return 2;
    }

    TUdpSvr udp(LoopbackScope((subnet + "1").toStdString(), (subnet + "255").toStdString()));
    std::vector<Module> found;
    QObject::connect(&udp, &TUdpSvr::OnDeviceFound, [&](const Module& m) { found.push_back(m); });
    udp.Search();
    p7test::waitFor([&] { return int(found.size()) >= count; }, udp.answerWaitMs());
    if (int(found.size()) != count) {
        std::fprintf(stderr, "assign_bench: %zu of %d modules answered the search\n", found.size(), count);
        return 1;
    }
    std::sort(found.begin(), found.end(), [](const Module& a, const Module& b) { return a.mac < b.mac; });
    AddressUse use;
    use.found = found;
    auto settings = ParseAddressSettings(subnet + "10", "255.255.255.0", {}, false, true);
    const AddressPlan plan = PlanRange(found, std::get<AddressSettings>(settings), use);

    AddressAssignment assignment(udp, plan);
    assignment.setTiming({restartMs, 15000, 500});
    int searches = 0;
    QObject::connect(&assignment, &AddressAssignment::searchingAgain, [&] { ++searches; });
    QElapsedTimer clock;
    clock.start();
    assignment.start();
    p7test::waitFor([&] { return assignment.isFinished(); }, count * 3000 + 60000, 20);
    const double totalS = clock.elapsed() / 1000.0;

    // Every module at its own address, by the plan and by the simulator's own account.
    QFile state(statePath);
    state.open(QIODevice::ReadOnly);
    QMap<QString, QString> answersFrom;
    for (const QJsonValue& v : QJsonDocument::fromJson(state.readAll()).object().value("modules").toArray())
        answersFrom.insert(v.toObject().value("mac").toString(), v.toObject().value("answersFrom").toString());
    int atNewAddress = 0;
    for (int i = 0; i < int(assignment.items().size()); ++i) {
        const bool done = assignment.items()[std::size_t(i)].outcome == BatchOutcome::Done;
        const QString planned = assignment.plannedAddress(i);
        atNewAddress += done && assignment.foundAddress(i) == planned &&
                                answersFrom.value(assignment.before(i).macText()) == planned
                            ? 1
                            : 0;
    }
    const double floorS = (count * (2.0 * WriteStepMs + 4.0 * SendSpacingMs) + restartMs) / 1000.0;
    const double ratio = totalS / floorS;
    std::printf("assign %d modules sharing one address: %.1f s, floor %.1f s (%.2f x), %d searches, "
                "%d found at their new address\n",
                count, totalS, floorS, ratio, searches, atNewAddress);
    sim.terminate();
    sim.waitForFinished(5000);
    const bool met = ratio <= 1.3 && atNewAddress == count;
    std::printf("target (within 1.3 x the floor, every module found at its new address): %s\n",
                met ? "met" : "MISSED");
    return met ? 0 : 1;
}
