// "p7sim boot": a module in its boot loader. It waits for the wake datagram that names its MAC,
// broadcasts BOOTP requests from port 68 until the PC answers, then fetches "firmware.bin" by
// TFTP from the server address of the answer, acknowledges every block and writes what it
// received to a file. Faults on request let the tests see the PC's resends and verdicts.
//
// Each event is one line on stdout, so a test can follow the module:
//   ready | wake | request | offer CLIENT SERVER FILE | rrq | data N LEN T_MS | ack N |
//   dropped-ack N | done BYTES | error TEXT
#include "SimMode.h"

#include "QtBytes.h"
#include "UpgradePackets.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>
#include <set>

namespace p7sim {

namespace {

using namespace p7;
using namespace p7::upgrade;

struct BootOptions {
    std::array<std::uint8_t, WakeMacLen> mac{};
    std::array<std::uint8_t, ImageTagLen> tag{};
    std::uint8_t matchFlag = 0;
    QString outPath;
    int bootpIntervalMs = 1000;
    int lingerMs = 2000;
    int timeoutMs = 120000;
    // faults
    bool noAck = false;
    std::set<int> dropAcks;   // the first acknowledgement of these blocks is not sent
    int lateDuplicateOf = -1; // this block's acknowledgement is sent again after the next one
};

QString ipText(const IPv4Bytes& ip)
{
    return QStringLiteral("%1.%2.%3.%4").arg(ip[0]).arg(ip[1]).arg(ip[2]).arg(ip[3]);
}

class BootLoader : public QObject {
public:
    explicit BootLoader(BootOptions options) : opt_(std::move(options))
    {
        clock_.start();
        bootpTimer_.setInterval(opt_.bootpIntervalMs);
        connect(&bootpTimer_, &QTimer::timeout, this, &BootLoader::sendRequest);
        lifeTimer_.setSingleShot(true);
        connect(&lifeTimer_, &QTimer::timeout, this, [this] {
            say(done_ ? "bye" : "error timed out");
            QCoreApplication::exit(done_ ? 0 : 3);
        });
    }

    bool start()
    {
        const struct {
            QUdpSocket* socket;
            std::uint16_t port;
        } bindings[] = {{&wake_, WakePort}, {&bootp_, BootpClientPort}, {&tftp_, ModuleTransferPort}};
        for (const auto& b : bindings) {
            if (!b.socket->bind(QHostAddress::AnyIPv4, b.port)) {
                say(QStringLiteral("error cannot bind port %1: %2").arg(b.port).arg(b.socket->errorString()));
                return false;
            }
        }
        connect(&wake_, &QUdpSocket::readyRead, this, &BootLoader::readWake);
        connect(&bootp_, &QUdpSocket::readyRead, this, &BootLoader::readBootp);
        connect(&tftp_, &QUdpSocket::readyRead, this, &BootLoader::readTftp);
        lifeTimer_.start(opt_.timeoutMs);
        say("ready");
        return true;
    }

private:
    void say(const QString& line)
    {
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    }

    void readWake()
    {
        while (wake_.hasPendingDatagrams()) {
            const QByteArray data = wake_.receiveDatagram().data();
            if (!IsWakeFor(toByteView(data), opt_.mac) || requesting_)
                continue;
            say("wake");
            requesting_ = true;
            xid_ = QRandomGenerator::global()->generate();
            sendRequest();
            bootpTimer_.start();
        }
    }

    // A real boot loader sends from 0.0.0.0; here the namespace's own address is the source,
    // which the PC does not look at.
    void sendRequest()
    {
        const Bytes request = BuildBootpRequest(opt_.mac, xid_, opt_.tag, opt_.matchFlag);
        bootp_.writeDatagram(toQByteArray(request), QHostAddress::Broadcast, BootpServerPort);
        say("request");
    }

    void readBootp()
    {
        while (bootp_.hasPendingDatagrams()) {
            const QByteArray data = bootp_.receiveDatagram().data();
            if (!requesting_ || offered_)
                continue;
            const auto offer = ParseBootpReply(toByteView(data), xid_, opt_.mac);
            if (!offer)
                continue;
            offered_ = true;
            bootpTimer_.stop();
            say(QStringLiteral("offer %1 %2 %3")
                    .arg(ipText(offer->clientIP), ipText(offer->serverIP), QString::fromStdString(offer->file)));
            tftp_.writeDatagram(toQByteArray(BuildTftpReadRequest()), QHostAddress(ipText(offer->serverIP)),
                                TftpServerPort);
            say("rrq");
        }
    }

    void readTftp()
    {
        while (tftp_.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = tftp_.receiveDatagram();
            const QByteArray data = datagram.data();
            const auto block = ParseDataBlock(toByteView(data));
            if (!block)
                continue;
            const int n = block->blockNumber;
            say(QStringLiteral("data %1 %2 %3").arg(n).arg(block->data.size()).arg(clock_.elapsed()));
            if (n == lastBlock_ + 1 && !done_) {
                image_.append(reinterpret_cast<const char*>(block->data.data()),
                              static_cast<qsizetype>(block->data.size()));
                lastBlock_ = n;
                if (block->data.size() < BlockSize && !finish())
                    return;
                acknowledge(n, datagram, true);
                if (n == opt_.lateDuplicateOf + 1)
                    acknowledge(opt_.lateDuplicateOf, datagram, false);
            } else if (n <= lastBlock_) {
                acknowledge(n, datagram, false);  // a resend: the PC missed the acknowledgement
            }
        }
    }

    void acknowledge(int n, const QNetworkDatagram& from, bool first)
    {
        if (opt_.noAck || (first && opt_.dropAcks.count(n))) {
            say(QStringLiteral("dropped-ack %1").arg(n));
            return;
        }
        tftp_.writeDatagram(toQByteArray(BuildTftpAck(static_cast<std::uint16_t>(n))), from.senderAddress(),
                            static_cast<quint16>(from.senderPort()));
        say(QStringLiteral("ack %1").arg(n));
    }

    bool finish()
    {
        done_ = true;
        QSaveFile out(opt_.outPath);
        if (!out.open(QIODevice::WriteOnly) || out.write(image_) != image_.size() || !out.commit()) {
            say(QStringLiteral("error cannot write %1: %2").arg(opt_.outPath, out.errorString()));
            QCoreApplication::exit(1);
            return false;
        }
        say(QStringLiteral("done %1").arg(image_.size()));
        lifeTimer_.start(opt_.lingerMs);  // stay to answer resends of the final block
        return true;
    }

    BootOptions opt_;
    QUdpSocket wake_, bootp_, tftp_;
    QTimer bootpTimer_, lifeTimer_;
    QElapsedTimer clock_;
    std::uint32_t xid_ = 0;
    bool requesting_ = false;
    bool offered_ = false;
    bool done_ = false;
    int lastBlock_ = 0;
    QByteArray image_;
};

std::optional<int> parseInt(const QString& text, int min, int max)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

int runBoot(const QStringList& args)
{
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription("p7sim boot: a module in its boot loader (wake, BOOTP, TFTP).");
    parser.addHelpOption();
    const QCommandLineOption macOpt("mac", "The module's MAC address (12 hex digits).", "MAC");
    const QCommandLineOption tagOpt("tag", "Its 4-byte hardware tag, as 8 hex digits.", "HEX");
    const QCommandLineOption tagFromOpt("tag-from", "Take the hardware tag from the first 4 bytes of FILE.", "FILE");
    const QCommandLineOption matchOpt("match-flag", "Byte 26 of the BOOTP request (0-255; not 0 reports a mismatch).", "N", "0");
    const QCommandLineOption outOpt("out", "Where to write the received firmware.", "FILE");
    const QCommandLineOption faultOpt("fault",
        "wrong-tag | no-ack | drop-ack=N (the first ack of block N is lost) | "
        "dup-ack=N (block N's ack is sent again after block N+1's); may repeat.", "FAULT");
    const QCommandLineOption intervalOpt("bootp-interval", "Milliseconds between BOOTP requests.", "MS", "1000");
    const QCommandLineOption lingerOpt("linger", "Milliseconds to stay after the final block.", "MS", "2000");
    const QCommandLineOption timeoutOpt("timeout", "Milliseconds before giving up.", "MS", "120000");
    parser.addOptions({macOpt, tagOpt, tagFromOpt, matchOpt, outOpt, faultOpt, intervalOpt, lingerOpt, timeoutOpt});
    parser.process(args);

    BootOptions opt;
    if (!MacTextToBytes(parser.value(macOpt).toStdString(), opt.mac)) {
        err << "p7sim boot: --mac needs 12 hexadecimal digits\n";
        return 1;
    }
    QByteArray tag;
    if (parser.isSet(tagFromOpt)) {
        QFile file(parser.value(tagFromOpt));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "p7sim boot: cannot open " << file.fileName() << ": " << file.errorString() << "\n";
            return 1;
        }
        tag = file.read(ImageTagLen);
    } else {
        tag = QByteArray::fromHex(parser.value(tagOpt).toLatin1());
    }
    if (tag.size() != static_cast<qsizetype>(ImageTagLen)) {
        err << "p7sim boot: give the hardware tag by --tag (8 hex digits) or --tag-from\n";
        return 1;
    }
    std::copy(tag.begin(), tag.end(), opt.tag.begin());
    if (!parser.isSet(outOpt)) {
        err << "p7sim boot: --out FILE is needed\n";
        return 1;
    }
    opt.outPath = parser.value(outOpt);
    const auto match = parseInt(parser.value(matchOpt), 0, 255);
    const auto interval = parseInt(parser.value(intervalOpt), 1, 600000);
    const auto linger = parseInt(parser.value(lingerOpt), 0, 600000);
    const auto timeout = parseInt(parser.value(timeoutOpt), 1, 86400000);
    if (!match || !interval || !linger || !timeout) {
        err << "p7sim boot: --match-flag takes 0-255, the times take milliseconds\n";
        return 1;
    }
    opt.matchFlag = static_cast<std::uint8_t>(*match);
    opt.bootpIntervalMs = *interval;
    opt.lingerMs = *linger;
    opt.timeoutMs = *timeout;
    for (const QString& fault : parser.values(faultOpt)) {
        const QString name = fault.section('=', 0, 0);
        const auto block = parseInt(fault.section('=', 1), 0, MaxBlockNumber);
        if (name == "wrong-tag")
            opt.tag[0] ^= 0xFF;
        else if (name == "no-ack")
            opt.noAck = true;
        else if (name == "drop-ack" && block)
            opt.dropAcks.insert(*block);
        else if (name == "dup-ack" && block)
            opt.lateDuplicateOf = *block;
        else {
            err << "p7sim boot: unknown fault \"" << fault << "\"\n";
            return 1;
        }
    }

    BootLoader loader(opt);
    if (!loader.start())
        return 1;
    return QCoreApplication::exec();
}

const bool registered = registerSimMode(
    {"boot", "a module in its boot loader: answers the wake, BOOTP and TFTP of an upgrade", &runBoot});

}  // namespace

}  // namespace p7sim
