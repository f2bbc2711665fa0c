// SPDX-License-Identifier: GPL-3.0-or-later
// "p7sim boot": a module in its boot loader (BootLoader), its events one line each on stdout.
#include "BootLoader.h"
#include "SimMode.h"

#include "Unit_ProFun.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace p7sim {

namespace {

using namespace p7;
using namespace p7::upgrade;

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
    const QCommandLineOption macOpt("mac", "The module's MAC address (12 hex digits); repeated, several modules "
                                    "upgraded one after another (with --rearm).", "MAC");
    const QCommandLineOption ownOpt("own-addresses", "The TFTP end binds the address the PC offers (one of this "
                                    "host's), so that each module answers from its own address.");
    const QCommandLineOption shareOpt("share-ports", "Share the wake and BOOTP ports with other boot loaders on this "
                                      "host (each with --own-addresses): several modules upgraded at once.");
    const QCommandLineOption rearmOpt("rearm", "After a transfer, wait for the next wake instead of ending.");
    const QCommandLineOption tagOpt("tag", "Its 4-byte hardware tag, as 8 hex digits.", "HEX");
    const QCommandLineOption tagFromOpt("tag-from", "Take the hardware tag from the first 4 bytes of FILE.", "FILE");
    const QCommandLineOption matchOpt("match-flag", "Byte 26 of the BOOTP request (0-255; not 0 reports a mismatch).", "N", "0");
    const QCommandLineOption outOpt("out", "Where to write the received firmware.", "FILE");
    const QCommandLineOption faultOpt("fault",
        "wrong-tag | no-ack | drop-ack=N (the first ack of block N is lost) | "
        "dup-ack=N (block N's ack is sent again after block N+1's) | error=N (block N is answered by "
        "a TFTP ERROR, code 3 \"Disk full\"); may repeat.", "FAULT");
    const QCommandLineOption requestMacOpt("request-mac",
        "The hardware address its BOOTP requests carry (default: the MAC the wake named).", "MAC");
    const QCommandLineOption intervalOpt("bootp-interval", "Milliseconds between BOOTP requests.", "MS", "1000");
    const QCommandLineOption ackDelayOpt("ack-delay", "Milliseconds each acknowledgement waits, as a flash write does.",
                                         "MS", "0");
    const QCommandLineOption lingerOpt("linger", "Milliseconds to stay after the final block.", "MS", "2000");
    const QCommandLineOption timeoutOpt("timeout", "Milliseconds before giving up.", "MS", "120000");
    const QCommandLineOption portsOpt("ports",
        "The upgrade's ports, as the PC is given them: wake=9,bootps=67,bootpc=68,tftp=69,"
        "transfer=40300,module=13633 (keys left out keep these).", "MAP");
    const QCommandLineOption bindOpt("bind",
        "The address of the wake and BOOTP sockets (default 0.0.0.0). On a loopback address the "
        "TFTP end binds the address the PC offers, which must be loopback too.", "ADDRESS", "0.0.0.0");
    const QCommandLineOption broadcastOpt("broadcast", "Where the BOOTP requests go.", "ADDRESS",
                                          "255.255.255.255");
    parser.addOptions({macOpt, ownOpt, shareOpt, ackDelayOpt, rearmOpt, requestMacOpt, tagOpt, tagFromOpt, matchOpt, outOpt, faultOpt, intervalOpt, lingerOpt, timeoutOpt,
                       portsOpt, bindOpt, broadcastOpt});
    parser.process(args);

    BootOptions opt;
    for (const QString& text : parser.values(macOpt)) {
        Mac mac{};
        if (!MacTextToBytes(text.toStdString(), mac)) {
            err << "p7sim boot: --mac needs 12 hexadecimal digits\n";
            return 1;
        }
        opt.macs.push_back(mac);
    }
    if (opt.macs.empty()) {
        err << "p7sim boot: --mac needs 12 hexadecimal digits\n";
        return 1;
    }
    opt.rearm = parser.isSet(rearmOpt);
    opt.sharePorts = parser.isSet(shareOpt);
    opt.ownAddresses = parser.isSet(ownOpt);
    if (parser.isSet(requestMacOpt)) {
        Mac requestMac{};
        if (!MacTextToBytes(parser.value(requestMacOpt).toStdString(), requestMac)) {
            err << "p7sim boot: --request-mac needs 12 hexadecimal digits\n";
            return 1;
        }
        opt.requestMac = requestMac;
    }
    const auto ports = ParsePortMap(parser.value(portsOpt).toStdString());
    opt.bindAddress = QHostAddress(parser.value(bindOpt));
    opt.broadcast = QHostAddress(parser.value(broadcastOpt));
    if (!ports || opt.bindAddress.protocol() != QAbstractSocket::IPv4Protocol ||
        opt.broadcast.protocol() != QAbstractSocket::IPv4Protocol) {
        err << "p7sim boot: --ports takes key=port pairs (see --help), --bind and --broadcast IPv4 addresses\n";
        return 1;
    }
    opt.ports = *ports;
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
    const auto ackDelay = parseInt(parser.value(ackDelayOpt), 0, 60000);
    if (!match || !interval || !linger || !timeout || !ackDelay) {
        err << "p7sim boot: --match-flag takes 0-255, the times take milliseconds\n";
        return 1;
    }
    opt.matchFlag = static_cast<std::uint8_t>(*match);
    opt.bootpIntervalMs = *interval;
    opt.lingerMs = *linger;
    opt.timeoutMs = *timeout;
    opt.ackDelayMs = *ackDelay;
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
        else if (name == "error" && block)
            opt.errorAt = *block;
        else {
            err << "p7sim boot: unknown fault \"" << fault << "\"\n";
            return 1;
        }
    }

    BootLoader loader(opt, [](const QString& line) {
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    });
    if (!loader.start())
        return 1;
    return QCoreApplication::exec();
}

const bool registered = registerSimMode(
    {"boot", "a module in its boot loader: answers the wake, BOOTP and TFTP of an upgrade", &runBoot});

}  // namespace

}  // namespace p7sim
