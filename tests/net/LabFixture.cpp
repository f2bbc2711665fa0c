// SPDX-License-Identifier: GPL-3.0-or-later
#include "LabFixture.h"

#include "EventLoopWait.h"
#include "LocalAddresses.h"

#include "Unit_ProFun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <QTimer>

namespace labtest {

// Starts simulated modules in the lab's network namespaces and records what the UDP service under
// test raises. inLab is the gate: it refuses any environment but the lab's PC namespace. module
// and config build the JSON that SimHost saves, starts the simulator with and later checks through
// the state file the simulator writes. Recorder appends the service's signals to plain vectors,
// and labModule builds the service's own view of a module, so its ip and mac must match the config
// entry.
bool inLab(QString& why)
{
    if (qEnvironmentVariableIsEmpty("P7_LAB_PREFIX")) {
        why = "P7_LAB_PREFIX is not set: run through tests/lab/with-lab.sh";
        return false;
    }
    // Broadcasts must never reach the host's interfaces: only the lab PC's two are allowed.
    const auto list = p7::GetLocalIPList();
    const std::vector<std::string> expected = {"10.77.1.1", "10.77.2.1"};
    // The vectors are compared whole, so a missing list, a third address or the same two in the
    // other order all fail.
    if (!list || *list != expected) {
        why = "this is not the lab's PC namespace (its addresses must be 10.77.1.1 and 10.77.2.1)";
        return false;
    }
    return true;
}

namespace {

// Gives the host every module address of its config, on the interface of that address's /24.
bool addModuleAddresses(const QString& ns, const QJsonObject& config)
{
    QProcess show;
    // The -o option prints one address per line, which the parsing below relies on.
    show.start("ip", {"-n", ns, "-4", "-o", "addr", "show"});
    if (!show.waitForFinished(5000))
        return false;
    // "2: eth0    inet 10.77.1.10/24 brd ..." per address.
    QMap<QString, QString> deviceOfSubnet;
    QSet<QString> own;
    for (const QString& line : QString::fromUtf8(show.readAllStandardOutput()).split('\n')) {
        const QStringList f = line.simplified().split(' ');
        if (f.size() < 4 || f[2] != "inet")
            continue;
        const QString address = f[3].section('/', 0, 0);
        own.insert(address);
        deviceOfSubnet[address.section('.', 0, 2)] = f[1];
    }
    for (const QJsonValue& m : config.value("modules").toArray()) {
        // Its address, and the second one a module scripted to answer from elsewhere uses.
        for (const char* key : {"ip", "answerFromIp"}) {
            const QString ip = m.toObject().value(QLatin1String(key)).toString();
            const QString device = deviceOfSubnet.value(ip.section('.', 0, 2));
            // An absent key reads as an empty string. An address whose subnet has no interface
            // here is skipped, not treated as an error.
            if (ip.isEmpty() || own.contains(ip) || device.isEmpty())
                continue;
            if (QProcess::execute("ip", {"-n", ns, "addr", "add", ip + "/24", "dev", device}) != 0)
                return false;
            // Modules may share an address; adding it a second time would make ip fail and end the
            // setup.
            own.insert(ip);
        }
    }
    return true;
}

}  // namespace

// Failure is reported only through started(): each early return leaves it false, and process_ is
// still null if the config could not be written.
SimHost::SimHost(const QString& host, const QJsonObject& config, const QStringList& extraArgs)
{
    const QString configPath = dir_.filePath("config.json");
    statePath_ = dir_.filePath("state.json");
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(config).toJson()) < 0)
        return;
    // Closing flushes the config to disk before the simulator reads it.
    file.close();
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    const QString ns = qEnvironmentVariable("P7_LAB_PREFIX") + "-" + host;
    // Each module answers from its own address, as real modules do: the PC takes a verdict by
    // the address it comes from.
    if (!addModuleAddresses(ns, config))
        return;
    // ip netns exec replaces itself with the simulator, so signals sent to process_ reach the
    // simulator itself.
    process_->start("ip", QStringList{"netns", "exec", ns, P7SIM_PATH, "udp", "--config", configPath,
                                      "--state", statePath_, "--own-addresses"} + extraArgs);
    // The state file appears once both ports are bound.
    started_ = process_->waitForStarted(5000) &&
               waitFor([&] { return QFile::exists(statePath_) ||
                                    process_->state() == QProcess::NotRunning; }, 10000) &&
               QFile::exists(statePath_);
}

SimHost::~SimHost()
{
    // Asks for a normal exit first and kills only after 5 s. This runs before the members are
    // destroyed, so the directory outlives the process using it.
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
}

QString SimHost::errors() const
{
    // Reading drains the buffer: a second call returns only what was written since the first.
    return process_ ? QString::fromLocal8Bit(process_->readAllStandardError()) : QString();
}

QJsonObject SimHost::state() const
{
    QFile file(statePath_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Text that does not parse also gives an empty object, the same result as a file that cannot
    // be opened.
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Reads the state file afresh on each call and compares the MAC as exact text, so spacing and
// letter case must match the file's.
QJsonObject SimHost::module(const QString& mac) const
{
    const QJsonArray modules = state().value("modules").toArray();
    for (const QJsonValue& m : modules)
        if (m.toObject().value("mac").toString() == mac)
            return m.toObject();
    return {};
}

// The connections have no context object and last as long as svr, so the Recorder must stay alive
// while svr can still emit.
Recorder::Recorder(p7::TUdpSvr& svr)
{
    // Send times count from here; clear() does not restart the clock, so they stay comparable
    // across it.
    clock_.start();
    using p7::TUdpSvr;
    QObject::connect(&svr, &TUdpSvr::OnRawSent, [this](const p7::Bytes& b, const QString& peer,
                                                       const QString& local, quint16 pp, quint16 lp) {
        sent.push_back({b, peer, local, pp, lp, clock_.elapsed()});
    });
    QObject::connect(&svr, &TUdpSvr::OnRawReceived, [this](const p7::Bytes& b, const QString& peer,
                                                           const QString& local, quint16 pp,
                                                           quint16 lp) {
        received.push_back({b, peer, local, pp, lp});
    });
    QObject::connect(&svr, &TUdpSvr::OnDeviceFound, [this](const p7::Module& m) { found.push_back(m); });
    QObject::connect(&svr, &TUdpSvr::OnParams,
                     [this](p7::RequestId, const p7::Module&, const p7::ParamReply& r) {
                         params.push_back({r.base, {r.port}, false, r.kind});
                     });
    QObject::connect(&svr, &TUdpSvr::OnCloudParams,
                     [this](p7::RequestId, const p7::Module&, const p7::ParamReply& r) {
                         clouds.push_back({{*r.cloud}, r.kind});
                     });
    QObject::connect(&svr, &TUdpSvr::OnMessage,
                     [this](int code, const QString& text) { msgs.push_back({code, text}); });
    QObject::connect(&svr, &TUdpSvr::OnVerdict,
                     [this](p7::RequestId, const p7::Module&, const p7::Verdict& v) {
                         msgs.push_back({v.code, v.text});
                     });
    QObject::connect(&svr, &TUdpSvr::OnUnasked,
                     [this](const p7::Bytes&, const QString& peer, quint16, int code) {
                         unasked.push_back({code, peer});
                     });
    QObject::connect(&svr, &TUdpSvr::OnRequestDone, [this](const p7::RequestResult& r) {
        done.push_back(r);
        // Counts a sequence however it ended, refused ones included; the outcome is in done.
        if (r.kind == p7::RequestKind::WriteSequence)
            ++sequencesFinished;
    });
}

void Recorder::clear()
{
    sent.clear();
    received.clear();
    found.clear();
    params.clear();
    unasked.clear();
    done.clear();
    clouds.clear();
    msgs.clear();
    sequencesFinished = 0;
}

// Counts service messages and verdicts alike, since both land in msgs.
int Recorder::messages(int code) const
{
    return static_cast<int>(std::count_if(msgs.begin(), msgs.end(),
                                          [code](const Message& m) { return m.code == code; }));
}

std::vector<Found> Recorder::foundWithMac(const QString& mac) const
{
    std::vector<Found> out;
    for (const Found& f : found)
        if (f.macText() == mac)
            out.push_back(f);
    return out;
}

p7::Module labModule(const QString& ip, const QString& mac, int kind, const QString& local)
{
    p7::Module m;
    m.ip = ip;
    m.sender = ip;
    // Text that does not parse gives a default MacAddress instead of an error.
    m.mac = p7::MacAddress::parse(mac.toStdString()).value_or(p7::MacAddress());
    m.kind = kind;
    m.route = {!local.isEmpty() ? local : ip.startsWith("10.77.2.") ? QStringLiteral("10.77.2.1") : QStringLiteral("10.77.1.1"),
               QStringLiteral("255.255.255.255")};
    return m;
}

QJsonObject module(const QString& ip, const QString& mac, const QString& kind,
                   std::initializer_list<std::pair<QString, QJsonValue>> extra)
{
    QJsonObject o{{"ip", ip}, {"mac", mac}, {"kind", kind}, {"name", kind + "-" + ip.section('.', 3)}};
    for (const auto& [key, value] : extra)
        o.insert(key, value);
    return o;
}

QJsonObject config(std::initializer_list<QJsonObject> modules)
{
    QJsonArray array;
    for (const QJsonObject& m : modules)
        array.append(m);
    return QJsonObject{{"modules", array}};
}

p7::Bytes hexBytes(const QString& hex)
{
    // fromHex skips characters that are not hex digits, so "FF 01" gives the two bytes 0xFF and
    // 0x01.
    const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
    return p7::Bytes(raw.begin(), raw.end());
}

}  // namespace labtest
