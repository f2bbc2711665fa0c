// "p7sim udp": any number of simulated XB and XC modules on the network. They share one socket
// per protocol port (1500 and 1901): a search reaches every module, a command only the module
// with its MAC, and each module answers from the port of its kind.
#include "QtBytes.h"
#include "SimMode.h"
#include "UdpModuleJson.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <QUdpSocket>

#include <chrono>
#include <deque>
#include <map>
#include <memory>

namespace p7sim {

namespace {

using namespace p7;

std::int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Room for the burst of replies when many simulated modules answer one search.
constexpr int SendBufferBytes = 4 * 1024 * 1024;
constexpr int RetryMs = 1;

class UdpSim : public QObject {
public:
    UdpSim(std::vector<UdpModuleConfig> configs, QString statePath, QString bindAddress)
        : statePath_(std::move(statePath)), bindAddress_(std::move(bindAddress))
    {
        for (auto& c : configs)
            modules_.emplace_back(std::move(c));
        retry_.setSingleShot(true);
        connect(&retry_, &QTimer::timeout, this, &UdpSim::flush);
        stateTimer_.setSingleShot(true);
        connect(&stateTimer_, &QTimer::timeout, this, [this] { writeStateNow(); });
    }

    bool start(QTextStream& err)
    {
        for (std::uint16_t port : {SearchPort, XCCmdPort}) {
            auto socket = std::make_unique<QUdpSocket>();
            if (!socket->bind(QHostAddress(bindAddress_), port)) {
                err << "p7sim udp: cannot bind " << bindAddress_ << ":" << port << ": "
                    << socket->errorString() << "\n";
                return false;
            }
            socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, SendBufferBytes);
            socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, SendBufferBytes);
            QUdpSocket* raw = socket.get();
            connect(raw, &QUdpSocket::readyRead, this, [this, raw, port] { readFrom(raw, port); });
            sockets_[port] = std::move(socket);
        }
        return writeState(err);
    }

    QJsonDocument state() const
    {
        QJsonArray modules;
        for (const UdpModule& m : modules_)
            modules.append(moduleToJson(m));
        QJsonArray heard;
        for (const QJsonObject& h : heard_)
            heard.append(h);
        return QJsonDocument(QJsonObject{{"modules", modules},
                                         {"heard", heard},
                                         {"repliesSent", static_cast<double>(repliesSent_)},
                                         {"lastReplySentNs", static_cast<double>(lastReplySentNs_)}});
    }

private:
    struct Pending {
        QUdpSocket* socket;
        QNetworkDatagram datagram;
    };

    void readFrom(QUdpSocket* socket, std::uint16_t localPort)
    {
        bool touched = false;
        while (socket->hasPendingDatagrams()) {
            const QNetworkDatagram in = socket->receiveDatagram();
            if (!in.isValid())
                break;
            const QByteArray& data = in.data();
            const ByteView bytes = toByteView(data);
            const std::int64_t nowMs = steadyNs() / 1000000;
            heard_.push_back(QJsonObject{{"from", in.senderAddress().toString()},
                                         {"fromPort", in.senderPort()},
                                         {"port", localPort},
                                         {"length", static_cast<int>(data.size())}});
            if (heard_.size() > MaxHeard)
                heard_.pop_front();
            touched = true;
            for (UdpModule& m : modules_) {
                const std::vector<Bytes> replies = m.handle(bytes, localPort, nowMs);
                if (!replies.empty() || !m.received().empty())
                    touched = true;
                for (const Bytes& reply : replies)
                    queue(m, reply, in);
            }
        }
        flush();
        if (touched && !stateTimer_.isActive())
            stateTimer_.start(0);  // once after the burst, not per datagram
    }

    void queue(const UdpModule& m, const Bytes& reply, const QNetworkDatagram& in)
    {
        const QHostAddress to = m.config().answer == AnswerMode::Broadcast
                                    ? QHostAddress(QHostAddress::Broadcast)
                                    : in.senderAddress();
        QNetworkDatagram out(toQByteArray(reply), to, static_cast<quint16>(in.senderPort()));
        // Back out of the interface the request came in by (a module on two subnets).
        out.setInterfaceIndex(in.interfaceIndex());
        pending_.push_back({sockets_.at(m.answerPort()).get(), out});
    }

    void flush()
    {
        while (!pending_.empty()) {
            Pending& p = pending_.front();
            if (p.socket->writeDatagram(p.datagram) < 0) {
                // The send queue is full: try again shortly rather than lose the reply.
                if (++failures_ > MaxFailures) {
                    qWarning("p7sim udp: dropping a reply: %s", qPrintable(p.socket->errorString()));
                    pending_.pop_front();
                    failures_ = 0;
                    continue;
                }
                retry_.start(RetryMs);
                return;
            }
            failures_ = 0;
            ++repliesSent_;
            lastReplySentNs_ = steadyNs();
            pending_.pop_front();
        }
        if (!stateTimer_.isActive())
            stateTimer_.start(0);
    }

    void writeStateNow()
    {
        QTextStream err(stderr);
        (void)writeState(err);
    }

    bool writeState(QTextStream& err)
    {
        if (statePath_.isEmpty())
            return true;
        QSaveFile file(statePath_);
        if (!file.open(QIODevice::WriteOnly) || file.write(state().toJson()) < 0 || !file.commit()) {
            err << "p7sim udp: cannot write the state to " << statePath_ << ": "
                << file.errorString() << "\n";
            return false;
        }
        return true;
    }

    static constexpr int MaxFailures = 5000;
    static constexpr std::size_t MaxHeard = 200;

    std::vector<UdpModule> modules_;
    std::map<std::uint16_t, std::unique_ptr<QUdpSocket>> sockets_;
    std::deque<Pending> pending_;
    std::deque<QJsonObject> heard_;  // the last datagrams received, whoever they were for
    QTimer retry_;
    QTimer stateTimer_;
    int failures_ = 0;
    std::int64_t repliesSent_ = 0;
    std::int64_t lastReplySentNs_ = 0;
    QString statePath_;
    QString bindAddress_;
};

int runUdp(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "p7sim udp: simulated XB and XC modules on UDP ports 1500 and 1901.\n"
        "A search request gets every module's 36-byte reply; commands and framed writes\n"
        "addressed to the MAC a module answers under (its UserMAC once set and restarted)\n"
        "are checked (checksum, then login) and answered:\n"
        "read with the 130-byte reply (and the 50-byte cloud reply when the module has\n"
        "one), writes, restart, end-write and factory reset with FF 01 code 4B; a wrong\n"
        "checksum with 45 and the checksum computed, a wrong login with FF 01 code 50.\n"
        "XB modules answer from port 1500, XC modules from 1901.");
    parser.addHelpOption();
    parser.addOptions({
        {"config", "Modules from a JSON file (format below).", "file"},
        {"module", "One module as key=value pairs with the JSON keys, e.g. "
                   "kind=XC,ip=10.77.1.10,mac=001122334455,answer=broadcast. Repeatable.",
         "spec"},
        {"generate", "Also play <count> generated modules (see --kind, --first-ip, --first-mac).",
         "count"},
        {"kind", "Kind of the generated modules: XB or XC (default XB).", "kind", "XB"},
        {"first-ip", "Address of the first generated module; the others count up.", "address"},
        {"first-mac", "MAC of the first generated module; the others count up.", "mac"},
        {"state", "Write the modules' state as JSON to <file> at start and after every change "
                  "(atomically).",
         "file"},
        {"print-state", "Print the modules' state as JSON and exit, without the network."},
        {"bind", "Local address of the two sockets (default 0.0.0.0).", "address", "0.0.0.0"},
    });
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    if (args.contains("--help") || args.contains("-h")) {
        out << parser.helpText() << "\n" << UdpJsonHelp;
        return 0;
    }
    QStringList argv = args;
    argv.first() = "p7sim udp";
    if (!parser.parse(argv)) {
        err << "p7sim udp: " << parser.errorText() << "\n";
        return 2;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err << "p7sim udp: unexpected argument \"" << parser.positionalArguments().first() << "\"\n";
        return 2;
    }

    std::vector<UdpModuleConfig> configs;
    QString error;
    if (parser.isSet("config")) {
        QFile file(parser.value("config"));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "p7sim udp: cannot read " << file.fileName() << ": " << file.errorString() << "\n";
            return 2;
        }
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
        if (!doc.isObject() || !doc.object().value("modules").isArray()) {
            err << "p7sim udp: " << file.fileName() << ": "
                << (doc.isNull() ? parseError.errorString() : QString("no \"modules\" array")) << "\n";
            return 2;
        }
        const QJsonArray modules = doc.object().value("modules").toArray();
        for (qsizetype i = 0; i < modules.size(); ++i) {
            auto config = moduleFromJson(modules.at(i).toObject(), error);
            if (!config) {
                err << "p7sim udp: " << file.fileName() << ": module " << i << ": " << error << "\n";
                return 2;
            }
            configs.push_back(*config);
        }
    }
    for (const QString& spec : parser.values("module")) {
        auto config = moduleFromSpec(spec, error);
        if (!config) {
            err << "p7sim udp: --module " << spec << ": " << error << "\n";
            return 2;
        }
        configs.push_back(*config);
    }
    if (parser.isSet("generate")) {
        bool ok = false;
        const int count = parser.value("generate").toInt(&ok);
        auto generated = generateModules(ok ? count : 0, parser.value("kind"),
                                         parser.value("first-ip"), parser.value("first-mac"), error);
        if (!generated) {
            err << "p7sim udp: " << error << "\n";
            return 2;
        }
        configs.insert(configs.end(), generated->begin(), generated->end());
    }
    if (configs.empty()) {
        err << "p7sim udp: no modules (use --config, --module or --generate; see --help)\n";
        return 2;
    }

    UdpSim sim(std::move(configs), parser.value("state"), parser.value("bind"));
    if (parser.isSet("print-state")) {
        out << sim.state().toJson();
        return 0;
    }
    if (!sim.start(err))
        return 1;
    return QCoreApplication::exec();
}

const bool registered = registerSimMode(
    {"udp", "XB and XC modules on the network (UDP ports 1500 and 1901)", &runUdp});

}  // namespace

}  // namespace p7sim
