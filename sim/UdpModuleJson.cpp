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
      "ip": "10.77.1.10",            address it starts with (required): reported in the
                                     search reply and answered from, until a restart
      "mac": "00 11 22 33 44 55",    MAC; spaces, ':' and '-' are ignored (required)
      "kind": "XB",                  "XB" answers from port 1500, "XC" from 1901
      "name": "XB-1",                module name, UTF-8 (sent as GBK)
      "version": 2005,               firmware version in the search reply
      "user": "admin",               login the module accepts
      "password": "admin",
      "takesWrittenLogin": false,    true: the login written to its base block is the one
                                     it accepts from its next restart on (XC: end-write),
                                     as a real module's; a factory reset goes back to
                                     "user" and "password"
      "answer": "unicast",           "unicast" to the sender, or "broadcast" to
                                     255.255.255.255 at the sender's port
      "restartMs": 0,                after a restart (also of a factory reset, and of
                                     an XC module's end-write) it answers nothing for
                                     this long; a real module takes a second or two
      "fault": "none",               one of the faults below
      "oddLength": 41,               length of the "oddlength" answer
      "duplicateMs": 550,            "late-duplicate-ack": delay of the second ACK
      "refuseWith": "E",             "refuse-base", "refuse-port": the verdict, E or P
      "impersonate": "MAC",          "impostor": the MAC it answers reads for
      "answerFromIp": "10.77.1.11",  "other-address": the address it answers from;
                                     "wrong-address": the address it takes
      "base": "hex, 67 bytes",       base block (default: a factory-like block)
      "port": "hex, 63 bytes",       port block
      "cloud": "hex, 50 bytes",      cloud block; or "cloudId" and "cloudCode" as text.
                                     With a cloud block a read is answered by the
                                     130-byte reply followed by the 50-byte cloud reply
  } ] }
Faults:
  none                  a sound module
  silent                answers nothing at all
  mute                  answers only the search
  checksum              answers every command with 45 and the checksum
  foreign193, foreign256, oddlength
                        answers everything with 193, 256 or oddLength bytes
  late-duplicate-ack    every ACK it sends is sent again duplicateMs later
  refuse-base, refuse-port
                        answers the base (port) block write with refuseWith and
                        keeps the block it had
  impostor              answers every read addressed to "impersonate" at once with
                        a 130-byte reply carrying that MAC as UserMAC and its own
                        other values, from its own address; answers no search
  other-address         answers commands from "answerFromIp" (a second address of
                        its host), not from the address its search reply reports
  wrong-code-ack        answers reads, does no other command but acknowledges each
                        with another command's code
  wrong-port-ack        the same, acknowledging with the right code from another
                        port of its address
  stale-sender          after a restart its search reply reports the new address,
                        yet everything it sends still leaves from "ip"
  wrong-address         a static address written to it takes effect as "answerFromIp"
                        instead: it reports and answers from there
Addresses: a written base block is kept at once (its name shows in the next search reply),
but its StaticIP (with mask and address type) takes effect at the next restart, factory
reset or, on an XC module, end-write (which commits its writes); from then on the module
reports the new address and answers from it. Its UserMAC is taken at a restart or factory
reset. A module set to DHCP keeps the address it had (no DHCP server leases it another).
A factory reset goes back to "ip" at once.
The state adds to each module "answersAs" (the MAC it answers under: the UserMAC of its
base block from its last start or restart, else its own), "answersFrom" (the address it
reports and answers from now), "searches" (searches answered), "restarts", "factoryResets"
and "endWrites" (commands carried out), "counts": every command that reached it, whatever
its outcome: {"reads", "baseWrites", "portWrites", "cloudWrites", "restarts", "endWrites",
"factoryResets", "other"}, and "received": the commands addressed to it, each {"length",
"code", "port", "atMs" (steady clock), "outcome": "read", "ACK", "login", "checksum",
"other", "fault", "silent", "refused", "forged" (acknowledged, not done), "impostor" (a
read answered as another module) or "restarting" (dropped while restarting), "answeredFrom" (when answered) and
"duplicateAfterMs" (when a late duplicate ACK follows)}; at the top "repliesSent",
"lastReplySentNs" (steady clock of the last datagram sent) and "heard": the last 200
datagrams received, each {"from", "fromPort", "port", "length"}. A state file is itself a
valid --config (of the modules as configured, with their blocks as they are now).
)";

namespace {

// Ten minutes: the upper limit moduleFromJson puts on both restartMs and duplicateMs.
constexpr int MaxDelayMs = 600000;

// Writes two digits a byte without spaces, a form bytesOfHex reads back: a 67-byte base block
// becomes 134 digits.
QString hexOf(const Bytes& b)
{
    return QString::fromStdString(RemoveSpaces(BytesToHexText(b)));
}

// Turns hex text into exactly length bytes, or nothing. Spaces between digits are allowed; other
// separators are not.
std::optional<Bytes> bytesOfHex(const QString& text, std::size_t length)
{
    const QByteArray clean = QString(text).remove(' ').toLatin1();
    // fromHex skips characters that are not hex digits instead of failing, so its result has to be
    // checked. "4G" for one byte passes both length tests as 04, and only writing it back as "04"
    // and comparing shows the difference. Upper and lower case digits are equal.
    const QByteArray raw = QByteArray::fromHex(clean);
    if (clean.size() != static_cast<qsizetype>(2 * length) || raw.size() != static_cast<qsizetype>(length) ||
        raw.toHex().compare(clean, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return Bytes(raw.begin(), raw.end());
}

// Takes a MAC with or without separators. A missing JSON value arrives as empty text and fails the
// test for 12 characters, so callers need no check of their own for absence.
std::optional<std::array<std::uint8_t, 6>> macOf(const QString& text)
{
    std::array<std::uint8_t, 6> mac{};
    const QString clean = QString(text).remove(':').remove('-').remove(' ');
    if (clean.size() != 12 || !MacTextToBytes(clean.toStdString(), mac))
        return std::nullopt;
    return mac;
}

// Both extra tests are needed. The dot count demands all four numbers where an address parser
// might take a shorter form such as 10.1, and the protocol test turns away IPv6 text that ends in
// a dotted address, such as ::ffff:1.2.3.4.
bool validIPv4(const QString& text)
{
    QHostAddress a;
    return a.setAddress(text) && a.protocol() == QAbstractSocket::IPv4Protocol &&
           text.count('.') == 3;
}

// Text that cannot be converted is kept as its UTF-8 bytes, with no error to the caller.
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
        {"late-duplicate-ack", UdpFault::LateDuplicateAck}, {"refuse-base", UdpFault::RefuseBase},
        {"refuse-port", UdpFault::RefusePort}, {"impostor", UdpFault::Impostor},
        {"other-address", UdpFault::OtherAddress}, {"wrong-code-ack", UdpFault::WrongCodeAck},
        {"wrong-port-ack", UdpFault::WrongPortAck}, {"stale-sender", UdpFault::StaleSender},
        {"wrong-address", UdpFault::WrongAddress},
    };
    return names;
}

// Absent: the default stays. Present: a whole number within [low, high].
bool wholeNumber(const QJsonObject& o, const char* key, int low, int high, int& into)
{
    // False means the value is there but unusable; the target is then left unchanged and the
    // caller words the error.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return true;
    // The range is tested before the cast, because converting a double that does not fit an int is
    // undefined. 1500.5 becomes 1500, differs from the original and is refused.
    const double d = v.toDouble(-1);
    if (!v.isDouble() || d < low || d > high || d != static_cast<int>(d))
        return false;
    into = static_cast<int>(d);
    return true;
}

// Searches the table by value; the map is ordered by name, so this is a plain walk through it.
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
    c.takesWrittenLogin = o.value("takesWrittenLogin").toBool(false);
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
    for (const auto& [key, into] : {std::pair{"restartMs", &c.restartMs}, std::pair{"duplicateMs", &c.duplicateMs}})
        if (!wholeNumber(o, key, 0, MaxDelayMs, *into))
            return fail(QStringLiteral("\"%1\" must be a whole number of milliseconds from 0 to %2")
                            .arg(QLatin1String(key))
                            .arg(MaxDelayMs));
    const QString refuseWith = o.value("refuseWith").toString("E");
    if (refuseWith != "E" && refuseWith != "P")
        return fail(QStringLiteral("\"refuseWith\" must be E or P, not \"%1\"").arg(refuseWith));
    c.refuseWith = refuseWith == "P" ? udp::VerdictPswdErr : udp::VerdictOtherErr;
    if (o.contains("impersonate") || c.fault == UdpFault::Impostor) {
        const auto other = macOf(o.value("impersonate").toString());
        if (!other)
            return fail(QStringLiteral("\"impersonate\" must be six hex bytes, not \"%1\"")
                            .arg(o.value("impersonate").toString()));
        c.impersonate = *other;
    }
    if (o.contains("answerFromIp") || c.fault == UdpFault::OtherAddress || c.fault == UdpFault::WrongAddress) {
        const QString from = o.value("answerFromIp").toString();
        if (!validIPv4(from))
            return fail(QStringLiteral("\"answerFromIp\" must be a dotted IPv4 address, not \"%1\"").arg(from));
        c.answerFromIp = from.toStdString();
    }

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
        // Only the first '=' separates, so a value may contain more of them. No '=' gives -1 and
        // an empty key gives 0; both are refused.
        const qsizetype eq = part.indexOf('=');
        if (eq <= 0) {
            error = QStringLiteral("\"%1\" is not key=value").arg(part);
            return std::nullopt;
        }
        const QString key = part.left(eq).trimmed();
        // Unlike the key, the value keeps the spaces around it.
        const QString value = part.mid(eq + 1);
        bool isNumber = false;
        const int number = value.toInt(&isNumber);
        // Only these keys become JSON numbers. A password of 1234 must stay text: as a number it
        // would not be read as a string, and moduleFromJson would use the factory password
        // instead. A delay that is no number, such as restartMs=abc, stays text and is refused by
        // wholeNumber.
        if ((key == "version" || key == "oddLength" || key == "restartMs" || key == "duplicateMs") &&
            isNumber)
            o.insert(key, number);
        else if (key == "takesWrittenLogin")
            o.insert(key, value == "true" || value == "1");
        else
            o.insert(key, value);
    }
    return moduleFromJson(o, error);
}

// Makes count modules with consecutive addresses and MACs, named SIM-1, SIM-2 and so on. Each goes
// through moduleFromJson as if it had been written in a config file, so the kind is checked there
// and the blocks are left for UdpModule to fill.
std::optional<std::vector<UdpModuleConfig>> generateModules(int count, const QString& kind,
                                                            const QString& firstIp,
                                                            const QString& firstMac, QString& error)
{
    QHostAddress ip;
    const auto mac = macOf(firstMac);
    // validIPv4 only tests the text; the setAddress call after it is what fills ip for the
    // counting below.
    if (count < 1 || !validIPv4(firstIp) || !ip.setAddress(firstIp) || !mac) {
        error = "--generate needs a count above 0, --first-ip A.B.C.D and --first-mac of six hex bytes";
        return std::nullopt;
    }
    // The six bytes become one number, first byte highest, so that adding to it carries over byte
    // borders: 00 11 22 33 44 FF plus 1 is 00 11 22 33 45 00.
    std::uint64_t macNumber = 0;
    for (std::uint8_t b : *mac)
        macNumber = (macNumber << 8) | b;
    std::vector<UdpModuleConfig> out;
    for (int i = 0; i < count; ++i) {
        QJsonObject o;
        o.insert("ip", QHostAddress(ip.toIPv4Address() + static_cast<quint32>(i)).toString());
        std::string macText;
        // Takes the number apart again from the top: shift 40 gives the first byte, shift 0 the
        // last, and the cast keeps the low eight bits of each. Spaces in the text do not matter,
        // as macOf removes them.
        for (int shift = 40; shift >= 0; shift -= 8)
            macText += BytesToHexText(Bytes{static_cast<std::uint8_t>((macNumber + i) >> shift)});
        o.insert("mac", QString::fromStdString(macText));
        o.insert("kind", kind);
        o.insert("name", QStringLiteral("SIM-%1").arg(i + 1));
        auto config = moduleFromJson(o, error);
        // One bad module drops the whole list; error already holds the reason from moduleFromJson.
        if (!config)
            return std::nullopt;
        out.push_back(*config);
    }
    return out;
}

// Writes the configured values, the blocks as they are now and the record of what happened. Read
// back as a config, the current blocks become the ones a factory reset returns to, while the
// counters and the log start afresh.
QJsonObject moduleToJson(const UdpModule& m)
{
    const UdpModuleConfig& c = m.config();
    QJsonObject o;
    // This is the configured address, even after a restart has moved the module; the one in use
    // goes out as "answersFrom".
    o.insert("ip", QString::fromStdString(c.ip));
    o.insert("mac", QString::fromStdString(BytesToMacText(c.mac)));
    o.insert("answersAs", QString::fromStdString(BytesToMacText(m.activeMac())));
    o.insert("kind", c.kind == KindXC ? "XC" : "XB");
    // Stored as GBK bytes, while JSON text is Unicode. Bytes with no proper counterpart do not
    // stop the dump, but such a text may not come back the same.
    o.insert("name", QString::fromStdString(GbkToUtf8Lossy(c.name)));
    o.insert("version", c.version);
    o.insert("user", QString::fromStdString(GbkToUtf8Lossy(c.user)));
    o.insert("password", QString::fromStdString(GbkToUtf8Lossy(c.password)));
    o.insert("takesWrittenLogin", c.takesWrittenLogin);
    o.insert("answer", c.answer == AnswerMode::Broadcast ? "broadcast" : "unicast");
    o.insert("fault", faultName(c.fault));
    o.insert("oddLength", c.oddLength);
    o.insert("restartMs", c.restartMs);
    o.insert("duplicateMs", c.duplicateMs);
    o.insert("refuseWith", c.refuseWith == udp::VerdictPswdErr ? "P" : "E");
    if (c.fault == UdpFault::Impostor)
        o.insert("impersonate", QString::fromStdString(BytesToMacText(c.impersonate)));
    // Left out when empty, because moduleFromJson checks the key whenever it is present and would
    // refuse an empty address.
    if (!c.answerFromIp.empty())
        o.insert("answerFromIp", QString::fromStdString(c.answerFromIp));
    o.insert("answersFrom", QString::fromStdString(m.currentIp()));
    // Taken from the module, not from its config, so blocks written by commands show here.
    o.insert("base", hexOf(m.base()));
    o.insert("port", hexOf(m.port()));
    // No key at all without a cloud block: an empty text would be refused on reading, as it is not
    // the full length.
    if (m.cloud())
        o.insert("cloud", hexOf(*m.cloud()));
    o.insert("searches", m.searches());
    o.insert("restarts", m.restarts());
    o.insert("factoryResets", m.factoryResets());
    o.insert("endWrites", m.endWrites());
    // These are commands that arrived, the four numbers above are what was done. A restart sent
    // with a wrong login adds to "restarts" in here but not to the one above.
    const UdpCommandCounts& n = m.counts();
    o.insert("counts", QJsonObject{{"reads", n.reads},
                                   {"baseWrites", n.baseWrites},
                                   {"portWrites", n.portWrites},
                                   {"cloudWrites", n.cloudWrites},
                                   {"restarts", n.restarts},
                                   {"endWrites", n.endWrites},
                                   {"factoryResets", n.factoryResets},
                                   {"other", n.other}});
    QJsonArray received;
    for (const UdpReceivedCommand& r : m.received()) {
        // JSON numbers are doubles, so the 64-bit time is cast; whole milliseconds stay exact up
        // to 2^53.
        QJsonObject entry{{"length", static_cast<int>(r.length)},
                          {"code", r.code},
                          {"port", r.port},
                          {"atMs", static_cast<double>(r.atMs)},
                          {"outcome", QString::fromStdString(r.outcome)}};
        // Absent for commands that got no answer, such as those that came during a restart or
        // under the "mute" fault.
        if (!r.answeredFrom.empty())
            entry.insert("answeredFrom", QString::fromStdString(r.answeredFrom));
        // -1 marks that no duplicate follows. Zero is a delay that can be configured, so it has to
        // be written too.
        if (r.duplicateAfterMs >= 0)
            entry.insert("duplicateAfterMs", static_cast<double>(r.duplicateAfterMs));
        received.append(entry);
    }
    o.insert("received", received);
    return o;
}

}  // namespace p7sim
