// SPDX-License-Identifier: GPL-3.0-or-later
// p7ctl against simulated modules in the network lab (run through tests/lab/with-lab.sh).
#include "CtlBootLoader.h"
#include "CtlProcess.h"
#include "LabFixture.h"

#include "ParamLayout.h"
#include "Unit_ProFun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace ctltest;
using namespace p7::layout;

namespace {

// Spaces and upper case are also the form p7ctl prints, so the same constants serve as arguments
// and as keys to look up results. The leading 02 marks a locally administered unicast address.
const QString MacA = "02 00 00 00 00 01";  // XB with a cloud, every kept byte set
const QString MacB = "02 00 00 00 00 02";  // XB, the import target
const QString MacC = "02 00 00 00 00 03";  // XC
const QString MacD = "02 00 00 00 00 04";  // firmware 2001: not supported
const QString MacE = "02 00 00 00 00 05";  // answers the search only
const QString MacF = "02 00 00 00 00 06";  // XC on the other subnet
const QString MacG = "02 00 00 00 00 07";  // XB whose port block holds values no page item shows
const QString MacH = "02 00 00 00 00 08";  // XB whose name steers a terminal
// Eleven characters with a tab, a newline and an escape sequence. The hex escape ends at the
// bracket, which is no hex digit, so the ESC byte stands alone.
const QString HostileName = QString::fromUtf8("Ev\til\n\x1b[31m");
// Kept different from StoredPassword so that a test can tell which of the two leaked or changed.
// ctl() passes it with each run, and module() gives it to the simulator as the accepted password.
const QString Login = "s3cret";             // what the modules accept
const QString StoredPassword = "pw1234";    // what A keeps in its base block

// Two upper-case digits a byte without separators, the form in which module() hands blocks to the
// simulator. Comparing these strings instead of vectors also makes a failed EXPECT_EQ print both
// blocks readably.
QString hex(const p7::Bytes& bytes)
{
    QString out;
    for (std::uint8_t b : bytes)
        out += QString::asprintf("%02X", b);
    return out;
}

// QByteArray::fromHex skips characters that are no hex digits. A state field that is missing
// arrives as empty text and gives an empty vector, so a caller that indexes the result relies on
// the field being there.
p7::Bytes fromHex(const QString& text)
{
    const QByteArray raw = QByteArray::fromHex(text.toLatin1());
    return p7::Bytes(raw.begin(), raw.end());
}

// Hands on a span of exactly width bytes, so the text is laid into one field of the block. offset
// + width must lie within b, because subspan does not check it.
void putText(p7::Bytes& b, std::size_t offset, std::size_t width, const std::string& text)
{
    p7::TextToBytes(text, std::span<std::uint8_t>(b).subspan(offset, width));
}

// Returns void because ASSERT_TRUE needs that. A bad address ends only this helper: the test is
// marked as failed, but the caller goes on. Four bytes must exist from offset on, as the span is
// made from a bare pointer.
void putIp(p7::Bytes& b, std::size_t offset, const char* ip)
{
    ASSERT_TRUE(p7::IPTextToBytesLE(ip, std::span<std::uint8_t, 4>(b.data() + offset, 4)));
}

// A base block whose bytes the builders keep are all set, so a write that loses one shows.
p7::Bytes baseBlock(const char* ip, const QString& mac, const std::string& name)
{
    p7::Bytes b(p7::BaseBlockLen);
    // The fill comes first and the named fields are laid over it. Byte 0 holds 0xA0, byte 5 holds
    // 0xA5, and the cast keeps the low eight bits, so neighbouring bytes differ and a shifted or
    // zeroed byte shows.
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(0xA0 + i);
    // Bits 0, 2 and 4 go in along with the static flag, so a write that rebuilds this byte from
    // the flag alone would be noticed.
    b[BaseAddrType] = BaseStaticBit | 0x15;
    // Ports are stored low byte first: 0x50, 0xC3 is 0xC350, or 50000.
    b[BaseUpnpPort] = 0x50; b[BaseUpnpPort + 1] = 0xC3;
    b[BaseWebPort] = 80; b[BaseWebPort + 1] = 0;
    putIp(b, BaseStaticIP, ip);
    putIp(b, BaseGatewayIP, "10.77.1.1");
    putIp(b, BaseSubnetMask, "255.255.255.0");
    putText(b, BaseModName, BaseModNameLen, name);
    putText(b, BaseUsername, BaseLoginLen, "admin");
    putText(b, BasePassword, BaseLoginLen, StoredPassword.toStdString());
    b[BaseDevId] = 7; b[BaseDevId + 1] = 0;
    b[BaseOptions] = 0x84;
    std::array<std::uint8_t, 6> macBytes{};
    // EXPECT and not ASSERT, since an ASSERT returns without a value and does not compile in a
    // function that returns the block.
    EXPECT_TRUE(p7::MacTextToBytes(mac.toStdString(), macBytes));
    std::copy(macBytes.begin(), macBytes.end(), b.begin() + BaseUserMAC);
    return b;
}

// Same scheme as baseBlock with another start value: a counting pattern from 0x30, then real
// values over the fields that p7ctl interprets. The read test relies on the numbers set here.
p7::Bytes portBlock()
{
    p7::Bytes b(p7::PortBlockLen);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(0x30 + i);
    // Low byte first over four bytes: 0x80, 0x25, 0, 0 is 0x2580, the 9600 that the read test
    // expects.
    b[PortBaudRate] = 0x80; b[PortBaudRate + 1] = 0x25; b[PortBaudRate + 2] = 0; b[PortBaudRate + 3] = 0;
    b[PortDataBits] = 8; b[PortParity] = 1; b[PortStopBits] = 1; b[PortFlowControl] = 1;
    // 0x4E2C is local port 20012, and 0x202A on the next line is remote port 8234.
    b[PortLocalPort] = 0x2C; b[PortLocalPort + 1] = 0x4E;
    b[PortRemotePort] = 0x2A; b[PortRemotePort + 1] = 0x20;
    putText(b, PortRemoteAddr, PortRemoteAddrLen, "example.com");
    // 0xE3 is 1110 0011 in binary, which gives the five kept bits.
    b[PortFlags] = 0xE3 | PortBaudSyncBit;  // bits 0, 1, 5, 6, 7 are kept by the builder
    b[PortWorkMode] = 1;
    // 0, 2, 0, 0 read low byte first is a packet length of 512.
    b[PortPackLen] = 0; b[PortPackLen + 1] = 2; b[PortPackLen + 2] = 0; b[PortPackLen + 3] = 0;
    b[PortPackTime] = 20;
    // The read test expects a TcpSvrCount of 8 from this byte: 0x81 >> 4 is 8.
    b[PortTcpServer] = 0x81;
    return b;
}

// Values that no item of the page's lists shows: flow control 2, data bits 9 and a Modbus bit
// that the UDP work mode ignores.
p7::Bytes oddPortBlock()
{
    p7::Bytes b = portBlock();
    b[PortFlowControl] = 2;
    b[PortDataBits] = 9;
    b[PortWorkMode] = 0;
    // Or-ed in, so the flags set by portBlock stay. Together with work mode 0 this is a state that
    // p7ctl refuses to write when asked for it, yet has to preserve when a module already holds
    // it.
    b[PortFlags] |= PortModbusBit;
    // Zeroed beforehand so that the whole block can be compared before and after a write. With the
    // fill pattern left here, the comparison for module G would fail on these four bytes.
    std::fill_n(b.begin() + 8, 4, 0);  // cleared by every write
    return b;
}

// Describes one module for the simulator. Address and name go in twice, at the top level and
// inside the base block, and have to agree. The accepted password is Login, while the base block
// carries StoredPassword. SetUpTestSuite changes single entries afterwards, as insert() replaces a
// key that exists.
QJsonObject module(const QString& mac, const char* ip, const char* kind, const std::string& name)
{
    p7::Bytes base = baseBlock(ip, mac, name);
    // Takes the place of baseBlock's 0x84. For an XC module p7ctl checks this byte as an ID type
    // and refuses, for example, 4.
    if (QLatin1String(kind) == QLatin1String("XC"))
        base[BaseOptions] = 2;  // XC keeps its ID type here
    return QJsonObject{{"ip", ip},        {"mac", mac},          {"kind", kind},
                       {"name", QString::fromStdString(name)},     {"version", 2005},
                       {"user", "admin"}, {"password", Login},
                       {"base", hex(base)},                        {"port", hex(portBlock())}};
}

// Each test runs p7ctl as a process of its own and compares its output and exit status with the
// state the simulators report. Both simulators live for the whole suite, so changes to a module
// carry over to later tests. Declaration order therefore matters: the search and read tests expect
// A to be named Alpha, which the first write test changes, and B's restart count and C's reset
// count are compared with the absolute value 1.
class CtlLab : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Outside the lab the function returns here, before a simulator is started, and m1 and m2
        // stay null.
        QString why;
        if (!labtest::inLab(why))
            GTEST_FAIL() << why.toStdString();
        QJsonObject a = module(MacA, "10.77.1.10", "XB", "Alpha");
        // Twenty characters fill the ID field of the cloud block, which lets a later test see
        // whether a shorter ID leaves a tail behind.
        a.insert("cloudId", "ABCDEFGHIJ0123456789");
        a.insert("cloudCode", "acode123");
        QJsonObject b = module(MacB, "10.77.1.11", "XB", "Beta");
        b.insert("cloudId", "BBBBBBBBBB0000000000");
        b.insert("cloudCode", "bcode123");
        QJsonObject d = module(MacD, "10.77.1.13", "XB", "Old");
        // Replaces the 2005 set by module(). The simulated kind stays XB, but search is expected
        // to list this module as "none" and read to refuse it.
        d.insert("version", 2001);
        QJsonObject e = module(MacE, "10.77.1.14", "XB", "Mute");
        e.insert("fault", "mute");
        QJsonObject g = module(MacG, "10.77.1.15", "XB", "Odd");
        g.insert("port", hex(oddPortBlock()));
        QJsonObject h = module(MacH, "10.77.1.16", "XB", HostileName.toStdString());
        // Seven modules sit on 10.77.1.x here and one on 10.77.2.x in m2, eight in all, the number
        // the search tests count. The fixture owns both objects through raw pointers until
        // TearDownTestSuite.
        m1 = new labtest::SimHost("m1", QJsonObject{{"modules", QJsonArray{
            a, b, module(MacC, "10.77.1.12", "XC", "Gamma"), d, e, g, h}}});
        m2 = new labtest::SimHost("m2", QJsonObject{{"modules", QJsonArray{
            module(MacF, "10.77.2.10", "XC", "Zeta")}}});
        ASSERT_TRUE(m1->started()) << m1->errors().toStdString();
        ASSERT_TRUE(m2->started()) << m2->errors().toStdString();
    }
    // Also correct after a setup that stopped early, because deleting a null pointer does nothing.
    static void TearDownTestSuite()
    {
        delete m1;
        delete m2;
    }

    // The defaults come first, so a --password or --lang in args comes later on the command line
    // and is expected to win. The tests for a wrong password and for Chinese output depend on this
    // order.
    static CtlRun ctl(QStringList args, const CtlSetup& setup = {})
    {
        return runCtl(QStringList{"--password", Login, "--lang", "en"} + args, setup);
    }
    // Asks m1 only. Module F runs in m2, so tests on F have to judge by p7ctl's own output. The
    // state can lag behind the module's last answer, which is why callers poll it with waitFor.
    static QJsonObject moduleState(const QString& mac) { return m1->module(mac); }
    // Number of entries m1 has recorded as heard. Traffic that reaches only m2 is not counted.
    static int heardCount() { return m1->state().value("heard").toArray().size(); }

    static inline labtest::SimHost* m1 = nullptr;
    static inline labtest::SimHost* m2 = nullptr;
};

TEST_F(CtlLab, SearchListsEveryModuleWithItsBindingAsJson)
{
    const CtlRun run = ctl({"--json", "search"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray found = run.json().array();
    // D and E count too: an unsupported or otherwise silent module still answers the search.
    ASSERT_EQ(found.size(), 8) << run.out.toStdString();
    QMap<QString, QJsonObject> byMac;
    for (const QJsonValue& v : found) {
        const QJsonObject o = v.toObject();
        // QJsonObject::keys() returns sorted names, so the expected list has to be alphabetical.
        // Comparing the full list catches an added key as well as a lost one.
        EXPECT_EQ(o.keys(), (QStringList{"binding", "ip", "kind", "local_ip", "mac", "name", "shared_ip", "shared_mac",
                                         "version"}));
        EXPECT_FALSE(o.value("shared_ip").toBool());
        byMac.insert(o.value("mac").toString(), o);
    }
    EXPECT_EQ(byMac[MacA].value("kind").toString(), "XB");
    EXPECT_EQ(byMac[MacA].value("name").toString(), "Alpha");
    EXPECT_EQ(byMac[MacA].value("version").toInt(), 2005);
    EXPECT_EQ(byMac[MacA].value("binding").toInt(), 0);
    EXPECT_EQ(byMac[MacA].value("local_ip").toString(), "10.77.1.1");
    EXPECT_EQ(byMac[MacC].value("kind").toString(), "XC");
    EXPECT_EQ(byMac[MacD].value("kind").toString(), "none");
    EXPECT_EQ(byMac[MacF].value("binding").toInt(), 1);
    EXPECT_EQ(byMac[MacF].value("local_ip").toString(), "10.77.2.1");
    EXPECT_EQ(byMac[MacF].value("ip").toString(), "10.77.2.10");
}

TEST_F(CtlLab, ReadGivesTheRecordsWithSecretsMasked)
{
    const CtlRun run = ctl({"--json", "read", "02:00:00:00:00:01"});  // colons, as scripts write it
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject o = run.json().object();
    EXPECT_EQ(o.keys(), (QStringList{"base", "cloud", "factory_login", "kind", "mac", "port"}));
    EXPECT_EQ(o.value("kind").toString(), "XB");
    EXPECT_EQ(o.value("mac").toString(), MacA);
    const QJsonObject base = o.value("base").toObject();
    EXPECT_EQ(base.value("ModName").toString(), "Alpha");
    EXPECT_EQ(base.value("StaticIP").toString(), "10.77.1.10");
    EXPECT_EQ(base.value("Password").toString(), "******");
    // The option byte is reported as the raw number that baseBlock stored.
    EXPECT_EQ(base.value("Options").toInt(), 0x84);
    const QJsonObject port = o.value("port").toObject();
    EXPECT_EQ(port.value("BaudRate").toInt(), 9600);
    EXPECT_EQ(port.value("RemoteAddr").toString(), "example.com");
    EXPECT_EQ(port.value("TcpSvrCount").toInt(), 8);
    const QJsonObject cloud = o.value("cloud").toObject();
    EXPECT_EQ(cloud.value("CloudId").toString(), "ABCDEFGHIJ0123456789");
    EXPECT_EQ(cloud.value("CloudPswd").toString(), "******");

    // A MAC without separators has to be accepted too. The suite also passes colons, hyphens and
    // spaces.
    const CtlRun xc = ctl({"--json", "read", "020000000003"});
    ASSERT_EQ(xc.exitCode, 0) << xc.err.toStdString();
    EXPECT_EQ(xc.json().object().value("kind").toString(), "XC");
    EXPECT_FALSE(xc.json().object().contains("cloud"));
}

TEST_F(CtlLab, WriteOfTwoFieldsKeepsEveryOtherByteOfTheModule)
{
    // The state before the write is the reference, not the values from baseBlock, so the test does
    // not depend on what earlier tests changed.
    const p7::Bytes baseBefore = fromHex(moduleState(MacA).value("base").toString());
    const p7::Bytes portBefore = fromHex(moduleState(MacA).value("port").toString());
    const int restarts = moduleState(MacA).value("restarts").toInt();
    // Both fields lie in the base block, yet the port block is checked below as well.
    const CtlRun run = ctl({"write", "02-00-00-00-00-01", "ModName=Renamed", "WebPort=8080"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Quiet: one line, no "ACK." per datagram.
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_EQ(run.out, "Written to " + MacA + ": ModName, WebPort.\n");
    // The module may write its state a moment after its last answer.
    EXPECT_TRUE(labtest::waitFor(
        [&] { return moduleState(MacA).value("restarts").toInt() == restarts + 1; }, 3000));

    p7::Bytes baseExpected = baseBefore;
    putText(baseExpected, BaseModName, BaseModNameLen, "Renamed");
    // 8080 is 0x1F90, stored as 0x90 and then 0x1F.
    baseExpected[BaseWebPort] = 8080 & 0xFF;
    baseExpected[BaseWebPort + 1] = 8080 >> 8;
    // Passing the reported text through fromHex and hex gives both sides the same spelling, so
    // only a difference in the bytes can fail.
    EXPECT_EQ(hex(fromHex(moduleState(MacA).value("base").toString())), hex(baseExpected));

    // The port block comes back as it was, but for bytes 8-11, which the builder always zeroes.
    p7::Bytes portExpected = portBefore;
    std::fill_n(portExpected.begin() + 8, 4, 0);
    EXPECT_EQ(hex(fromHex(moduleState(MacA).value("port").toString())), hex(portExpected));
}

TEST_F(CtlLab, VerifyReadsBackWhatWasWritten)
{
    // One field from each block, so both have to be written and read back. 4660 is 0x1234: its two
    // bytes differ and neither is zero, so a lost high byte would show as 52.
    const CtlRun run = ctl({"write", MacA, "DevId=4660", "WorkMode=3", "--verify"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("verified")) << run.out.toStdString();
    // A second process reads the module afresh, so the result does not rest on what the writing
    // process says of itself.
    const CtlRun read = ctl({"--json", "read", MacA});
    EXPECT_EQ(read.json().object().value("base").toObject().value("DevId").toInt(), 4660);
    EXPECT_EQ(read.json().object().value("port").toObject().value("WorkMode").toInt(), 3);
}

TEST_F(CtlLab, ExportThenImportCopiesEverythingButIdentityAndSecrets)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("alpha.json");
    ASSERT_EQ(ctl({"export", MacA, file}).exitCode, 0);
    QFile exported(file);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray text = exported.readAll();
    EXPECT_FALSE(text.contains(StoredPassword.toUtf8()));
    EXPECT_FALSE(text.contains("acode123"));

    // Taken before the import, because read masks passwords and the raw bytes are the only way to
    // tell that the target kept its own.
    const p7::Bytes targetBaseBefore = fromHex(moduleState(MacB).value("base").toString());
    const CtlRun run = ctl({"import", MacB, file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();

    const QJsonObject source = ctl({"--json", "read", MacA}).json().object();
    const QJsonObject target = ctl({"--json", "read", MacB}).json().object();
    // Walks the keys of the source, so a field missing from the target fails as well. Password is
    // among the fields that must match, but both sides show it as the same mask. The byte
    // comparison further down is what covers it.
    for (const char* group : {"base", "port"}) {
        const QJsonObject s = source.value(group).toObject();
        const QJsonObject t = target.value(group).toObject();
        for (const QString& key : s.keys()) {
            if (key == "StaticIP" || key == "UserMAC" || key == "ModName")  // each module's own
                EXPECT_NE(t.value(key), s.value(key)) << key.toStdString();
            else
                EXPECT_EQ(t.value(key), s.value(key)) << key.toStdString();
        }
    }
    // B started with an ID of its own, BBBBBBBBBB0000000000, so this value can only have come with
    // the profile.
    EXPECT_EQ(target.value("cloud").toObject().value("CloudId").toString(), "ABCDEFGHIJ0123456789");
    // The target's own secrets stay: its stored password and its cloud code.
    ASSERT_TRUE(labtest::waitFor([&] { return moduleState(MacB).value("restarts").toInt() == 1; }, 3000));
    const p7::Bytes targetBase = fromHex(moduleState(MacB).value("base").toString());
    // Six bytes are the length of StoredPassword.
    EXPECT_EQ(p7::Bytes(targetBase.begin() + BasePassword, targetBase.begin() + BasePassword + 6),
              p7::Bytes(targetBaseBefore.begin() + BasePassword,
                        targetBaseBefore.begin() + BasePassword + 6));
    const p7::Bytes targetCloud = fromHex(moduleState(MacB).value("cloud").toString());
    // The cloud block holds the 20-byte ID at offsets 2 to 21 and the code from 22 on. A's code
    // starts with an a, so a copied one would differ in the first letter.
    EXPECT_EQ(p7::BytesToText(std::span(targetCloud).subspan(22), 8), "bcode123");
}

TEST_F(CtlLab, BadValuesAreRefusedBeforeAnythingIsSent)
{
    // Without this pause a late record of the previous test's traffic could raise the count after
    // it was taken.
    labtest::waitFor(300);  // the module writes its state a moment after its last answer
    const int heardBefore = heardCount();
    // One row for each kind of mistake: a port above 65535, an address of three parts, an unknown
    // field, a name of 19 characters for a field of 16, and a MAC of three bytes.
    for (const QStringList& args : {QStringList{"write", MacA, "WebPort=70000"},
                                    QStringList{"write", MacA, "StaticIP=10.1.2"},
                                    QStringList{"write", MacA, "NoSuchField=1"},
                                    QStringList{"write", MacA, "ModName=far-too-long-for-16"},
                                    QStringList{"read", "02:00:00"}}) {
        const CtlRun run = ctl(args);
        EXPECT_EQ(run.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
    EXPECT_TRUE(ctl({"write", MacA, "WebPort=70000"}).err.contains("WebPort"));
    // One comparison covers all six runs above: a single datagram recorded from any of them breaks
    // it.
    EXPECT_EQ(heardCount(), heardBefore);
}

TEST_F(CtlLab, ExitStatusTellsWhatWentWrong)
{
    // Scripts tell failures apart by these numbers: 2 for a module not found, 3 for a refused
    // login, 4 for no answer, 5 for an unsupported module. The shorter --wait in the last row
    // keeps the test quick, since E is bound to run into the timeout.
    struct Case {
        QStringList args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {{"--password", "wrong", "read", MacA}, 3, "UsrName or Password Error"},
        {{"read", "02 00 00 00 00 99"}, 2, "not found"},
        {{"read", MacD}, 5, "only used for P7 Series"},
        {{"reset", MacD}, 5, "only used for P7 Series"},
        {{"--wait", "800", "read", MacE}, 4, "No answer"},
    };
    for (const Case& c : cases) {
        const CtlRun run = ctl(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
}

TEST_F(CtlLab, RestartAndResetReachTheModule)
{
    // Restarts are compared with the count before, so earlier ones do not matter. The wait ends
    // before the reset is sent, which keeps the effects of the two commands apart.
    const int restarts = moduleState(MacC).value("restarts").toInt();
    ASSERT_EQ(ctl({"restart", MacC}).exitCode, 0);
    EXPECT_TRUE(labtest::waitFor(
        [&] { return moduleState(MacC).value("restarts").toInt() == restarts + 1; }, 3000));
    const CtlRun reset = ctl({"--lang", "zh", "reset", MacC});
    ASSERT_EQ(reset.exitCode, 0);
    EXPECT_TRUE(reset.out.contains(QString::fromUtf8("恢复出厂设置"))) << reset.out.toStdString();
    // An absolute count: a reset of C by an earlier test would make this fail.
    EXPECT_TRUE(labtest::waitFor(
        [&] { return moduleState(MacC).value("factoryResets").toInt() == 1; }, 3000));
}

TEST_F(CtlLab, NoPasswordIsEverPrinted)
{
    // --hex prints the datagrams, and --verify adds the read back, so the new password passes
    // through the output code in both directions.
    const CtlRun run = ctl({"--hex", "write", MacA, "Password=pw9876", "--verify"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString all = run.out + run.err;
    for (const QString& secret : {Login, QString("pw9876"), StoredPassword}) {
        EXPECT_FALSE(all.contains(secret)) << secret.toStdString();
        // The dump would show a password as spaced byte values, so that form is searched for too:
        // "pw1234" becomes "70 77 31 32 33 34". trimmed() drops the last space, which need not be
        // there at the end of a line.
        QString spaced;
        for (QChar c : secret)
            spaced += QString::asprintf("%02X ", c.toLatin1());
        EXPECT_FALSE(all.contains(spaced.trimmed())) << spaced.toStdString();
    }
    // The masked bytes still have to appear in the dump, six for a password of six characters.
    // This also proves that the dump was printed at all, without which the checks above would pass
    // on empty output.
    EXPECT_TRUE(all.contains("** ** ** ** ** **"));
    // Put A's stored password back for the other tests.
    ASSERT_EQ(ctl({"write", MacA, "Password=" + StoredPassword}).exitCode, 0);
}

// Each row a write that, before, stored something other than what was asked while reporting
// success (or let --verify vouch for it).
TEST_F(CtlLab, WritesStoreWhatWasAskedOrAreRefused)
{
    // check is left empty in the rows that expect a refusal. An empty std::function tests as
    // false, and the loop compares the blocks instead.
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        std::function<void()> check;  // on the module afterwards
    };
    const auto cloudOf = [](const QString& mac) { return fromHex(moduleState(mac).value("cloud").toString()); };
    const auto baseOf = [](const QString& mac) { return fromHex(moduleState(mac).value("base").toString()); };
    const auto portOf = [](const QString& mac) { return fromHex(moduleState(mac).value("port").toString()); };
    // Taken before a row runs, as the check for G compares the whole block with it.
    const p7::Bytes oddPort = portOf(MacG);
    const int restartsOfG = moduleState(MacG).value("restarts").toInt();
    const Case cases[] = {
        {"a shorter cloud ID leaves no old tail", {"write", MacA, "CloudId=abc", "--cloud", "--verify"}, 0, [&] {
             // Seventeen zeros have to follow the three letters. Writing only the letters would
             // leave "DEFGHIJ0123456789" of the old ID behind them.
             p7::Bytes id(20, 0);
             id[0] = 'a'; id[1] = 'b'; id[2] = 'c';
             const p7::Bytes cloud = cloudOf(MacA);
             EXPECT_EQ(p7::Bytes(cloud.begin() + 2, cloud.begin() + 22), id);
         }},
        {"numbers are decimal", {"write", MacA, "WebPort=0100", "BaudRate=0115200", "--verify"}, 0, [&] {
             // Read as octal, 0100 would be 64, and 0115200 would be 39552.
             EXPECT_EQ(baseOf(MacA)[BaseWebPort], 100);
             const p7::Bytes port = portOf(MacA);
             // The baud rate takes the first four bytes of the port block, low byte first.
             EXPECT_EQ(p7::BytesToInt(std::span(port).first(4), 4, true), 115200);
         }},
        {"values no item shows survive an unrelated write", {"write", MacG, "ModName=Odd-2", "--verify"}, 0, [&] {
             // Waits for the restart that follows the write; before that, the reported block could
             // still be the old one and the comparison would prove nothing.
             EXPECT_TRUE(labtest::waitFor(
                 [&] { return moduleState(MacG).value("restarts").toInt() == restartsOfG + 1; }, 3000));
             EXPECT_EQ(hex(portOf(MacG)), hex(oddPort));
         }},
        {"Modbus TCP asked for in UDP mode", {"write", MacA, "ModbusTCP=1", "WorkMode=0"}, 1, {}},
        {"a cloud field without --cloud", {"write", MacA, "CloudId=12345678901234567890"}, 1, {}},
        {"cloud fields on an XC module", {"write", MacC, "CloudId=12345678901234567890", "--cloud"}, 1, {}},
        {"an address of three parts", {"write", MacA, "GatewayIP=10.77.1."}, 1, {}},
        {"a multicast UserMAC", {"write", MacA, "UserMAC=01:00:5E:00:00:01"}, 1, {}},
        {"an option byte that is no XC ID type", {"write", MacC, "Options=4"}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has to keep the form "write", MAC, fields, because the module to compare is
        // taken from the second argument.
        const QString mac = c.args.at(1);
        const p7::Bytes baseBefore = baseOf(mac);
        const p7::Bytes portBefore = portOf(mac);
        const CtlRun run = ctl(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        if (c.check)
            c.check();
        if (c.exitCode != 0) {
            EXPECT_TRUE(run.err.startsWith("Refused, nothing was sent")) << run.err.toStdString();
            // Gives the simulator time to report a change, so that a write sent in spite of the
            // refusal would show in the two comparisons.
            labtest::waitFor(200);
            EXPECT_EQ(baseOf(mac), baseBefore);
            EXPECT_EQ(portOf(mac), portBefore);
        }
    }
}

// A module written a new UserMAC answers under it only once restarted: until then a read by its
// old MAC says why its reply was not taken.
TEST_F(CtlLab, AReplyUnderAnotherUserMacIsExplained)
{
    // Differs from F's own MAC in the last two bytes only, and belongs to no other module in the
    // lab.
    const QString userMac = "02 00 00 00 0F 06";
    ASSERT_EQ(ctl({"write", MacF, "UserMAC=" + userMac, "--verify"}).exitCode, 0);  // XC: no restart
    const CtlRun read = ctl({"--wait", "800", "read", MacF});
    // The status is the same 4 as for silence, so only the text tells the two cases apart. It has
    // to name the new UserMAC, which is what the user needs to reach the module.
    EXPECT_EQ(read.exitCode, 4);
    EXPECT_TRUE(read.err.contains("UserMAC " + userMac)) << read.err.toStdString();
    EXPECT_FALSE(read.err.contains("No answer in time")) << read.err.toStdString();
    // Still addressed by the old MAC, since the module takes up the new one only with this
    // restart. The way back below works the same way and uses userMac to the end.
    ASSERT_EQ(ctl({"restart", MacF}).exitCode, 0);
    EXPECT_EQ(ctl({"read", userMac}).exitCode, 0);
    // Back to the module's own MAC, for the other tests.
    ASSERT_EQ(ctl({"write", userMac, "UserMAC=" + MacF}).exitCode, 0);
    ASSERT_EQ(ctl({"restart", userMac}).exitCode, 0);
}

TEST_F(CtlLab, SecretsAreNeverEchoed)
{
    QTemporaryDir dir;
    const QString profile = dir.filePath("p.json");
    QFile file(profile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"kind": "XB", "base": {"Password": "imp0rtpw"}})");
    // Closing writes out the buffer; p7ctl opens the same file from another process.
    file.close();
    struct Case {
        QStringList args;
        QString secret;
    };
    // Each value is refused with status 1, and the error has to name the problem without quoting
    // the value. The rows cover the ways in: a field, a cloud field, a profile and the login
    // options.
    const Case cases[] = {
        {{"write", MacA, "Password=t00longpw"}, "t00longpw"},
        {{"write", MacA, "CloudPswd=c0de-too-long", "--cloud"}, "c0de-too-long"},
        {{"import", MacA, profile}, "imp0rtpw"},
        {{"--password", "l0ngpassw", "read", MacA}, "l0ngpassw"},
        {{"--user", "us3rnam3", "read", MacA}, "us3rnam3"},
    };
    for (const Case& c : cases) {
        // Errors go to standard error as text but to standard output as JSON, so both forms are
        // run and both streams searched.
        for (bool json : {false, true}) {
            const CtlRun run = ctl(json ? QStringList{"--json"} + c.args : c.args);
            EXPECT_EQ(run.exitCode, 1) << c.args.join(' ').toStdString();
            EXPECT_FALSE((run.out + run.err).contains(c.secret)) << (run.out + run.err).toStdString();
            // A run that printed nothing would pass the search for the secret, so some message is
            // required.
            EXPECT_FALSE((run.out + run.err).isEmpty());
        }
    }
}

TEST_F(CtlLab, TextFromTheModuleCannotSteerTheTerminal)
{
    const CtlRun search = ctl({"--wait", "1000", "search"});
    ASSERT_EQ(search.exitCode, 0);
    const QStringList lines = search.out.split('\n', Qt::SkipEmptyParts);
    // A raw newline in the hostile name would split its entry and give a ninth line.
    EXPECT_EQ(lines.size(), 8) << search.out.toStdString();
    // Seven tabs separate eight columns. A raw tab from the name would make eight of them.
    for (const QString& line : lines)
        EXPECT_EQ(line.count('\t'), 7) << line.toStdString();
    EXPECT_FALSE(search.out.contains(QChar(0x1B)));
    const CtlRun read = ctl({"read", MacH});
    EXPECT_FALSE(read.out.contains(QChar(0x1B)));
    // The doubled backslashes stand for single ones: the control characters have to arrive as
    // visible text, with ESC written as \x1B.
    EXPECT_TRUE(read.out.contains("ModName = Ev\\til\\n\\x1B[31m")) << read.out.toStdString();
    const CtlRun json = ctl({"--wait", "1000", "--json", "search"});
    bool named = false;
    // JSON has escapes of its own, so here the name must come back unchanged after parsing instead
    // of in the visible form used for text.
    for (const QJsonValue& v : json.json().array())
        named = named || v.toObject().value("name").toString() == HostileName;
    EXPECT_TRUE(named) << json.out.toStdString();
    // Six characters fit the name field, so the refusal is due to the ESC and not to the length.
    EXPECT_EQ(ctl({"write", MacA, "ModName=a\x1b[2Jb"}).exitCode, 1);
}

TEST_F(CtlLab, ConventionsOfACommandLine)
{
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        std::function<void(const CtlRun&)> check;
    };
    // The import rows separate two failures: a file that can be read but is no JSON is a usage
    // error with status 1, a file that cannot be read gives 6. The simulator's own program serves
    // as the file that is no JSON.
    const Case cases[] = {
        {"an option after the command", {"read", MacA, "--json"}, 0,
         [](const CtlRun& r) { EXPECT_EQ(r.json().object().value("mac").toString(), MacA); }},
        {"an extra argument", {"read", MacA, "extra"}, 1, {}},
        {"an error as JSON", {"read", "02 00 00 00 00 99", "--json"}, 2,
         [](const CtlRun& r) {
             // With --json the error goes to standard output and repeats the exit status, and
             // standard error stays empty, so a caller has one stream to parse.
             EXPECT_EQ(r.json().object().value("exit").toInt(), 2);
             EXPECT_TRUE(r.json().object().value("error").toString().contains("not found"));
             EXPECT_TRUE(r.err.isEmpty());
         }},
        {"success in one line", {"restart", MacA}, 0,
         [](const CtlRun& r) {
             EXPECT_EQ(r.out.count('\n'), 1) << r.out.toStdString();
             EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
         }},
        {"a write as JSON", {"--json", "write", MacA, "DevId=7"}, 0,
         [](const CtlRun& r) { EXPECT_EQ(r.json().object().value("written").toArray().first().toString(), "DevId"); }},
        {"export to standard output", {"export", MacA, "-"}, 0,
         [](const CtlRun& r) { EXPECT_EQ(r.json().object().value("kind").toString(), "XB"); }},
        {"a profile that is no JSON", {"import", MacA, QStringLiteral(P7SIM_PATH)}, 1,
         [](const CtlRun& r) { EXPECT_TRUE(r.err.contains("is not a JSON profile")) << r.err.toStdString(); }},
        {"a profile that is missing", {"import", MacA, "/p7-no-such-profile.json"}, 6,
         [](const CtlRun& r) { EXPECT_TRUE(r.err.startsWith("Cannot read")) << r.err.toStdString(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CtlRun run = ctl(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        if (c.check)
            c.check(run);
    }

    // A profile of another kind is refused: an XC module's, and an XA body read over the line.
    QTemporaryDir dir;
    const QString xc = dir.filePath("xc.json");
    ASSERT_EQ(ctl({"export", MacC, xc}).exitCode, 0);
    const CtlRun other = ctl({"import", MacA, xc});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_TRUE(other.err.contains("profile of an XC module")) << other.err.toStdString();

    // A result that cannot be written is a failure.
    CtlSetup toFullDisk;
    // On Linux each write to this device fails for lack of space. Output is usually buffered, so
    // p7ctl has to check the flush too, or it would report success.
    toFullDisk.stdoutFile = "/dev/full";
    EXPECT_EQ(ctl({"--json", "read", MacA}, toFullDisk).exitCode, 6);
}

// Export replaces an old profile only by a complete one: on a full disk it fails and the old
// file stays. The disk is a small tmpfs in a mount namespace of its own.
TEST_F(CtlLab, ExportToAFullDiskKeepsTheOldProfile)
{
    QTemporaryDir dir;
    // The old profile is written before dd fills the rest of the 64 KiB. After the shift, "$@" is
    // the p7ctl command and $1 no longer the directory, which is why the last line uses $D,
    // replaced by the path beforehand. The profile is printed inside the script because the mount
    // goes away with its namespace. Status 90 marks a mount that failed.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=64k p7full \"$1\" || exit 90\n"
        "printf old-profile > \"$1/profile.json\"\n"
        "dd if=/dev/zero of=\"$1/fill\" bs=4096 2>/dev/null\n"
        "shift; \"$@\"; echo \"rc=$?\"\n"
        "cat \"$D/profile.json\" 2>/dev/null\n");
    const QString full = dir.filePath("full");
    ASSERT_TRUE(QDir().mkpath(full));
    // The second "sh" becomes $0 of the script and full becomes $1. p7ctl has to start inside the
    // namespace, so ctl() cannot be used and its login and configuration directory are given here.
    const CtlRun run = runProgram(
        "unshare", {"-m", "sh", "-c", QString(script).replace("$D", full), "sh", full, P7CTL_PATH, "--config-dir",
                    ctlConfigDir(), "--password", Login, "export", MacA, full + "/profile.json"});
    // The script prints its rc line whenever the mount worked, so empty output means the setup
    // failed and standard error has the reason.
    ASSERT_FALSE(run.out.isEmpty()) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("rc=6\nold-profile")) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("Cannot write")) << run.err.toStdString();
}

TEST_F(CtlLab, UpgradeEndsWithOneVerdictAndItsExitStatus)
{
    QTemporaryDir dir;
    const QString image = dir.filePath("fw.bin");
    QByteArray bytes("\x12\x34\x56\x78", 4);
    for (int i = 0; i < 5000; ++i)
        bytes.append(static_cast<char>(i * 7));
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();

    {
        const QString out = dir.filePath("received.bin");
        BootLoader module(image, out, {});
        ASSERT_TRUE(module.ready());
        const CtlRun run = ctl({"upgrade", "--ip", "10.77.1.10", "--mac", "02:00:4c:00:00:01", "--file", image});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.trimmed(), "succeeded");
        // No status or progress lines when the output is not a terminal: the image's line, and
        // what the search after found (a boot loader alone never answers one).
        EXPECT_EQ(run.err.count('\n'), 2) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("Image " + image + ": 5004 bytes")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("02 00 4C 00 00 01: not found again after the upgrade, the version it runs now is not known"))
            << run.err.toStdString();
        QFile received(out);
        ASSERT_TRUE(labtest::waitFor([&] { return received.exists(); }, 3000));
        ASSERT_TRUE(received.open(QIODevice::ReadOnly));
        EXPECT_EQ(received.readAll(), bytes.mid(4));
    }
    {
        BootLoader module(image, dir.filePath("other.bin"), {"--tag", "00000000", "--match-flag", "1"});
        ASSERT_TRUE(module.ready());
        const CtlRun run = ctl({"--json", "upgrade", "--ip", "10.77.1.10", "--mac", BootLoader::BootMac,
                                "--file", image});
        EXPECT_EQ(run.exitCode, 5) << run.err.toStdString();
        EXPECT_EQ(run.json().object().value("verdict").toString(), "mismatch");
    }
    const CtlRun missing = ctl({"upgrade", "--ip", "10.77.1.10", "--mac", BootLoader::BootMac, "--file",
                                dir.filePath("no-such.bin")});
    EXPECT_EQ(missing.exitCode, 6);
    EXPECT_EQ(missing.out.trimmed(), "failed");
    EXPECT_EQ(ctl({"upgrade", "--ip", "10.77.9.50", "--mac", BootLoader::BootMac, "--file", image}).exitCode, 6);
}

// Everything that can be checked before the module is woken is: a mistake wakes nothing, and
// an image that is only its tag never "succeeds".
TEST_F(CtlLab, UpgradeChecksEverythingBeforeWaking)
{
    QTemporaryDir dir;
    const QString tagOnly = dir.filePath("tag-only.bin");
    QFile file(tagOnly);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("\x12\x34\x56\x78", 4) == 4);
    file.close();
    // A live boot loader listens during all the rows, so a wake sent by mistake would appear in
    // its output.
    BootLoader module(tagOnly, dir.filePath("received.bin"), {});
    ASSERT_TRUE(module.ready());
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        const char* message;
    };
    // Appended to most rows. The row with the bad --ip spells out its arguments instead, so that
    // the option is not given twice.
    const QStringList target = {"--ip", "10.77.1.10", "--file", tagOnly};
    const Case cases[] = {
        {"a bad --mac", QStringList{"upgrade", "--mac", "02:00:4c"} + target, 1, "--mac"},
        {"a --local-ip of another computer", QStringList{"upgrade", "--mac", BootLoader::BootMac, "--local-ip",
                                                         "10.77.1.99"} + target, 1, "not an address of this computer"},
        {"a --local-ip on another segment", QStringList{"upgrade", "--mac", BootLoader::BootMac, "--local-ip",
                                                        "10.77.2.1"} + target, 1, "not on the segment"},
        {"an --ip of three parts", {"upgrade", "--mac", BootLoader::BootMac, "--ip", "10.77.1.", "--file", tagOnly},
         1, "--ip"},
        {"an image that is only its tag", QStringList{"upgrade", "--mac", BootLoader::BootMac} + target, 6,
         "no firmware after"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CtlRun run = ctl(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_FALSE(run.out.contains("succeeded"));
    }
    // Checked before the last run below, whose arguments pass the checks and which therefore gets
    // as far as the network.
    EXPECT_FALSE(module.output().contains("wake"));

    // --wait is how long the module may take to ask for its image.
    QElapsedTimer clock;
    clock.start();
    const QString image = dir.filePath("fw.bin");
    QFile fw(image);
    // 600 bytes leave 596 after the tag, enough to pass the check that stopped the image above.
    ASSERT_TRUE(fw.open(QIODevice::WriteOnly) && fw.write(QByteArray(600, 'x')) == 600);
    fw.close();
    // No simulated boot loader has this MAC, so the request for the image does not come and the
    // wait runs out with status 4.
    const CtlRun nobody = ctl({"--wait", "500", "upgrade", "--ip", "10.77.1.10", "--mac", "02 00 4C 00 00 99",
                               "--file", image});
    EXPECT_EQ(nobody.exitCode, 4);
    // The limit is ten times the requested 500 ms, which leaves room for a slow machine but still
    // shows a --wait that is not applied.
    EXPECT_LT(clock.elapsed(), 5000);
}

}  // namespace

// Has its own main because the Qt classes that run and wait for processes need an application
// object, which must outlive the tests. It is built before InitGoogleTest, which then removes its
// own options from the same argc and argv.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
