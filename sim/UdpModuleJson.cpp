// SPDX-License-Identifier: GPL-3.0-or-later
#include "UdpModuleJson.h"

#include "GbkCodec.h"
#include "ParamLayout.h"
#include "Unit_ProFun.h"

#include <QHostAddress>
#include <QJsonArray>

#include <map>

namespace p7sim {

using namespace p7;

const char* const UdpJsonHelp = R"(JSON format of --config and of the state (--state, --print-state):
  { "modules": [ {
      "ip": "10.77.1.10",            address reported in the search reply (required)
      "mac": "00 11 22 33 44 55",    MAC; spaces, ':' and '-' are ignored (required)
      "kind": "XB",                  "XB" answers from port 1500, "XC" from 1901
      "name": "XB-1",                module name, UTF-8 (sent as GBK)
      "version": 2005,               firmware version in the search reply
      "user": "admin",               login the module accepts
      "password": "admin",
      "answer": "unicast",           "unicast" to the sender, or "broadcast" to
                                     255.255.255.255 at the sender's port
      "fault": "none",               "none", "silent", "mute" (answers only the search),
                                     "checksum", "foreign193",
                                     "foreign256" or "oddlength"
      "oddLength": 41,               length of the "oddlength" answer
      "base": "hex, 67 bytes",       base block (default: a factory-like block)
      "port": "hex, 63 bytes",       port block
      "cloud": "hex, 50 bytes",      cloud block; or "cloudId" and "cloudCode" as text.
                                     With a cloud block a read is answered by the
                                     130-byte reply followed by the 50-byte cloud reply
  } ] }
The state adds to each module "answersAs" (the MAC it answers under: the UserMAC of its
base block from its last start or restart, else its own), "searches", "restarts", "factoryResets", "endWrites" and
"received": the commands addressed to it, each {"length", "code", "port", "atMs" (steady
clock), "outcome": "read", "ACK", "login", "checksum", "other" or "fault"}, and at the top
"repliesSent", "lastReplySentNs" (steady clock of the last datagram sent) and "heard": the
last 200 datagrams received, each {"from", "fromPort", "port", "length"}. A state file is
itself a valid --config.
)";

namespace {

QString hexOf(const Bytes& b)
{
    return QString::fromStdString(RemoveSpaces(BytesToHexText(b)));
}

std::optional<Bytes> bytesOfHex(const QString& text, std::size_t length)
{
    const QByteArray clean = QString(text).remove(' ').toLatin1();
    const QByteArray raw = QByteArray::fromHex(clean);
    if (clean.size() != static_cast<qsizetype>(2 * length) || raw.size() != static_cast<qsizetype>(length) ||
        raw.toHex().compare(clean, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return Bytes(raw.begin(), raw.end());
}

std::optional<std::array<std::uint8_t, 6>> macOf(const QString& text)
{
    std::array<std::uint8_t, 6> mac{};
    const QString clean = QString(text).remove(':').remove('-').remove(' ');
    if (clean.size() != 12 || !MacTextToBytes(clean.toStdString(), mac))
        return std::nullopt;
    return mac;
}

bool validIPv4(const QString& text)
{
    QHostAddress a;
    return a.setAddress(text) && a.protocol() == QAbstractSocket::IPv4Protocol &&
           text.count('.') == 3;
}

std::string gbkOf(const QString& text)
{
    auto gbk = Utf8ToGbk(text.toStdString());
    return gbk ? *gbk : text.toStdString();
}

const std::map<QString, UdpFault>& faultNames()
{
    static const std::map<QString, UdpFault> names = {
        {"none", UdpFault::None},           {"silent", UdpFault::Silent}, {"mute", UdpFault::Mute},
        {"checksum", UdpFault::Checksum},   {"foreign193", UdpFault::Foreign193},
        {"foreign256", UdpFault::Foreign256}, {"oddlength", UdpFault::OddLength},
    };
    return names;
}

QString faultName(UdpFault fault)
{
    for (const auto& [name, value] : faultNames())
        if (value == fault)
            return name;
    return "none";
}

}  // namespace

std::optional<UdpModuleConfig> moduleFromJson(const QJsonObject& o, QString& error)
{
    UdpModuleConfig c;
    auto fail = [&](const QString& why) {
        error = why;
        return std::nullopt;
    };
    const QString ip = o.value("ip").toString();
    if (!validIPv4(ip))
        return fail(QStringLiteral("\"ip\" must be a dotted IPv4 address, not \"%1\"").arg(ip));
    c.ip = ip.toStdString();
    const auto mac = macOf(o.value("mac").toString());
    if (!mac)
        return fail(QStringLiteral("\"mac\" must be six hex bytes, not \"%1\"").arg(o.value("mac").toString()));
    c.mac = *mac;
    const QString kind = o.value("kind").toString("XB").toUpper();
    if (kind != "XB" && kind != "XC")
        return fail(QStringLiteral("\"kind\" must be XB or XC, not \"%1\"").arg(kind));
    c.kind = kind == "XC" ? KindXC : KindXB;
    c.name = gbkOf(o.value("name").toString(kind + "-SIM"));
    const QJsonValue version = o.value("version");
    if (!version.isUndefined() && (!version.isDouble() || version.toDouble() < 0 || version.toDouble() > 65535))
        return fail("\"version\" must be a number from 0 to 65535");
    c.version = version.toInt(2005);
    c.user = gbkOf(o.value("user").toString(QString::fromStdString(FactoryLoginUser())));
    c.password = gbkOf(o.value("password").toString(QString::fromStdString(FactoryLoginPassword())));
    const QString answer = o.value("answer").toString("unicast");
    if (answer != "unicast" && answer != "broadcast")
        return fail(QStringLiteral("\"answer\" must be unicast or broadcast, not \"%1\"").arg(answer));
    c.answer = answer == "broadcast" ? AnswerMode::Broadcast : AnswerMode::Unicast;
    const QString fault = o.value("fault").toString("none");
    auto f = faultNames().find(fault);
    if (f == faultNames().end())
        return fail(QStringLiteral("unknown \"fault\" \"%1\"").arg(fault));
    c.fault = f->second;
    c.oddLength = o.value("oddLength").toInt(41);
    if (c.oddLength < 1 || c.oddLength > 65507)
        return fail("\"oddLength\" must be from 1 to 65507");

    struct Block {
        const char* key;
        std::size_t length;
        Bytes* into;
    };
    for (const Block& b : {Block{"base", BaseBlockLen, &c.base}, Block{"port", PortBlockLen, &c.port}}) {
        if (!o.contains(b.key))
            continue;
        auto bytes = bytesOfHex(o.value(b.key).toString(), b.length);
        if (!bytes)
            return fail(QStringLiteral("\"%1\" must be %2 bytes in hex").arg(b.key).arg(b.length));
        *b.into = *bytes;
    }
    if (o.contains("cloud")) {
        auto bytes = bytesOfHex(o.value("cloud").toString(), CloudReplyLen);
        if (!bytes)
            return fail(QStringLiteral("\"cloud\" must be %1 bytes in hex").arg(CloudReplyLen));
        c.cloud = *bytes;
    } else if (o.contains("cloudId") || o.contains("cloudCode")) {
        Bytes cloud(CloudReplyLen, 0);
        TextToBytes(gbkOf(o.value("cloudId").toString()),
                    std::span<std::uint8_t>(cloud).subspan(layout::CloudIdOffset, layout::CloudIdLen));
        TextToBytes(gbkOf(o.value("cloudCode").toString()),
                    std::span<std::uint8_t>(cloud).subspan(layout::CloudPswdOffset, layout::CloudPswdLen));
        c.cloud = cloud;
    }
    return c;
}

std::optional<UdpModuleConfig> moduleFromSpec(const QString& spec, QString& error)
{
    QJsonObject o;
    const auto parts = spec.split(',', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const qsizetype eq = part.indexOf('=');
        if (eq <= 0) {
            error = QStringLiteral("\"%1\" is not key=value").arg(part);
            return std::nullopt;
        }
        const QString key = part.left(eq).trimmed();
        const QString value = part.mid(eq + 1);
        bool isNumber = false;
        const int number = value.toInt(&isNumber);
        if ((key == "version" || key == "oddLength") && isNumber)
            o.insert(key, number);
        else
            o.insert(key, value);
    }
    return moduleFromJson(o, error);
}

std::optional<std::vector<UdpModuleConfig>> generateModules(int count, const QString& kind,
                                                            const QString& firstIp,
                                                            const QString& firstMac, QString& error)
{
    QHostAddress ip;
    const auto mac = macOf(firstMac);
    if (count < 1 || !validIPv4(firstIp) || !ip.setAddress(firstIp) || !mac) {
        error = "--generate needs a count above 0, --first-ip A.B.C.D and --first-mac of six hex bytes";
        return std::nullopt;
    }
    std::uint64_t macNumber = 0;
    for (std::uint8_t b : *mac)
        macNumber = (macNumber << 8) | b;
    std::vector<UdpModuleConfig> out;
    for (int i = 0; i < count; ++i) {
        QJsonObject o;
        o.insert("ip", QHostAddress(ip.toIPv4Address() + static_cast<quint32>(i)).toString());
        std::string macText;
        for (int shift = 40; shift >= 0; shift -= 8)
            macText += BytesToHexText(Bytes{static_cast<std::uint8_t>((macNumber + i) >> shift)});
        o.insert("mac", QString::fromStdString(macText));
        o.insert("kind", kind);
        o.insert("name", QStringLiteral("SIM-%1").arg(i + 1));
        auto config = moduleFromJson(o, error);
        if (!config)
            return std::nullopt;
        out.push_back(*config);
    }
    return out;
}

QJsonObject moduleToJson(const UdpModule& m)
{
    const UdpModuleConfig& c = m.config();
    QJsonObject o;
    o.insert("ip", QString::fromStdString(c.ip));
    o.insert("mac", QString::fromStdString(BytesToMacText(c.mac)));
    o.insert("answersAs", QString::fromStdString(BytesToMacText(m.activeMac())));
    o.insert("kind", c.kind == KindXC ? "XC" : "XB");
    o.insert("name", QString::fromStdString(GbkToUtf8Lossy(c.name)));
    o.insert("version", c.version);
    o.insert("user", QString::fromStdString(GbkToUtf8Lossy(c.user)));
    o.insert("password", QString::fromStdString(GbkToUtf8Lossy(c.password)));
    o.insert("answer", c.answer == AnswerMode::Broadcast ? "broadcast" : "unicast");
    o.insert("fault", faultName(c.fault));
    o.insert("oddLength", c.oddLength);
    o.insert("base", hexOf(m.base()));
    o.insert("port", hexOf(m.port()));
    if (m.cloud())
        o.insert("cloud", hexOf(*m.cloud()));
    o.insert("searches", m.searches());
    o.insert("restarts", m.restarts());
    o.insert("factoryResets", m.factoryResets());
    o.insert("endWrites", m.endWrites());
    QJsonArray received;
    for (const UdpReceivedCommand& r : m.received())
        received.append(QJsonObject{{"length", static_cast<int>(r.length)},
                                    {"code", r.code},
                                    {"port", r.port},
                                    {"atMs", static_cast<double>(r.atMs)},
                                    {"outcome", QString::fromStdString(r.outcome)}});
    o.insert("received", received);
    return o;
}

}  // namespace p7sim
