// p7ctl against simulated modules in the network lab (run through tests/lab/with-lab.sh).
#include "CtlProcess.h"
#include "LabFixture.h"

#include "ParamLayout.h"
#include "Unit_ProFun.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace ctltest;
using namespace p7::layout;

namespace {

const QString MacA = "02 00 00 00 00 01";  // XB with a cloud, every kept byte set
const QString MacB = "02 00 00 00 00 02";  // XB, the import target
const QString MacC = "02 00 00 00 00 03";  // XC
const QString MacD = "02 00 00 00 00 04";  // firmware 2001: not supported
const QString MacE = "02 00 00 00 00 05";  // answers the search only
const QString MacF = "02 00 00 00 00 06";  // XC on the other subnet
const QString Login = "s3cret";             // what the modules accept
const QString StoredPassword = "pw1234";    // what A keeps in its base block

QString hex(const p7::Bytes& bytes)
{
    QString out;
    for (std::uint8_t b : bytes)
        out += QString::asprintf("%02X", b);
    return out;
}

p7::Bytes fromHex(const QString& text)
{
    const QByteArray raw = QByteArray::fromHex(text.toLatin1());
    return p7::Bytes(raw.begin(), raw.end());
}

void putText(p7::Bytes& b, std::size_t offset, std::size_t width, const std::string& text)
{
    p7::TextToBytes(text, std::span<std::uint8_t>(b).subspan(offset, width));
}

void putIp(p7::Bytes& b, std::size_t offset, const char* ip)
{
    ASSERT_TRUE(p7::IPTextToBytesLE(ip, std::span<std::uint8_t, 4>(b.data() + offset, 4)));
}

// A base block whose bytes the builders keep are all set, so a write that loses one shows.
p7::Bytes baseBlock(const char* ip, const QString& mac, const std::string& name)
{
    p7::Bytes b(p7::BaseBlockLen);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(0xA0 + i);
    b[BaseAddrType] = BaseStaticBit | 0x15;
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
    EXPECT_TRUE(p7::MacTextToBytes(mac.toStdString(), macBytes));
    std::copy(macBytes.begin(), macBytes.end(), b.begin() + BaseUserMAC);
    return b;
}

p7::Bytes portBlock()
{
    p7::Bytes b(p7::PortBlockLen);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(0x30 + i);
    b[PortBaudRate] = 0x80; b[PortBaudRate + 1] = 0x25; b[PortBaudRate + 2] = 0; b[PortBaudRate + 3] = 0;
    b[PortDataBits] = 8; b[PortParity] = 1; b[PortStopBits] = 1; b[PortFlowControl] = 1;
    b[PortLocalPort] = 0x2C; b[PortLocalPort + 1] = 0x4E;
    b[PortRemotePort] = 0x2A; b[PortRemotePort + 1] = 0x20;
    putText(b, PortRemoteAddr, PortRemoteAddrLen, "example.com");
    b[PortFlags] = 0xE3 | PortBaudSyncBit;  // bits 0, 1, 5, 6, 7 are kept by the builder
    b[PortWorkMode] = 1;
    b[PortPackLen] = 0; b[PortPackLen + 1] = 2; b[PortPackLen + 2] = 0; b[PortPackLen + 3] = 0;
    b[PortPackTime] = 20;
    b[PortTcpServer] = 0x81;
    return b;
}

QJsonObject module(const QString& mac, const char* ip, const char* kind, const std::string& name)
{
    return QJsonObject{{"ip", ip},        {"mac", mac},          {"kind", kind},
                       {"name", QString::fromStdString(name)},     {"version", 2005},
                       {"user", "admin"}, {"password", Login},
                       {"base", hex(baseBlock(ip, mac, name))},   {"port", hex(portBlock())}};
}

class CtlLab : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QString why;
        if (!labtest::inLab(why))
            GTEST_FAIL() << why.toStdString();
        QJsonObject a = module(MacA, "10.77.1.10", "XB", "Alpha");
        a.insert("cloudId", "ABCDEFGHIJ0123456789");
        a.insert("cloudCode", "acode123");
        QJsonObject b = module(MacB, "10.77.1.11", "XB", "Beta");
        b.insert("cloudId", "BBBBBBBBBB0000000000");
        b.insert("cloudCode", "bcode123");
        QJsonObject d = module(MacD, "10.77.1.13", "XB", "Old");
        d.insert("version", 2001);
        QJsonObject e = module(MacE, "10.77.1.14", "XB", "Mute");
        e.insert("fault", "mute");
        m1 = new labtest::SimHost("m1", QJsonObject{{"modules", QJsonArray{
            a, b, module(MacC, "10.77.1.12", "XC", "Gamma"), d, e}}});
        m2 = new labtest::SimHost("m2", QJsonObject{{"modules", QJsonArray{
            module(MacF, "10.77.2.10", "XC", "Zeta")}}});
        ASSERT_TRUE(m1->started()) << m1->errors().toStdString();
        ASSERT_TRUE(m2->started()) << m2->errors().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete m1;
        delete m2;
    }

    static CtlRun ctl(QStringList args)
    {
        return runCtl(QStringList{"--password", Login, "--lang", "en"} + args);
    }
    static QJsonObject moduleState(const QString& mac) { return m1->module(mac); }
    static int heardCount() { return m1->state().value("heard").toArray().size(); }

    static inline labtest::SimHost* m1 = nullptr;
    static inline labtest::SimHost* m2 = nullptr;
};

TEST_F(CtlLab, SearchListsEveryModuleWithItsBindingAsJson)
{
    const CtlRun run = ctl({"--json", "search"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray found = run.json().array();
    ASSERT_EQ(found.size(), 6) << run.out.toStdString();
    QMap<QString, QJsonObject> byMac;
    for (const QJsonValue& v : found) {
        const QJsonObject o = v.toObject();
        EXPECT_EQ(o.keys(), (QStringList{"binding", "ip", "kind", "local_ip", "mac", "name", "version"}));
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
    EXPECT_EQ(o.keys(), (QStringList{"base", "cloud", "kind", "mac", "port"}));
    EXPECT_EQ(o.value("kind").toString(), "XB");
    EXPECT_EQ(o.value("mac").toString(), MacA);
    const QJsonObject base = o.value("base").toObject();
    EXPECT_EQ(base.value("ModName").toString(), "Alpha");
    EXPECT_EQ(base.value("StaticIP").toString(), "10.77.1.10");
    EXPECT_EQ(base.value("Password").toString(), "******");
    EXPECT_EQ(base.value("Options").toInt(), 0x84);
    const QJsonObject port = o.value("port").toObject();
    EXPECT_EQ(port.value("BaudRate").toInt(), 9600);
    EXPECT_EQ(port.value("RemoteAddr").toString(), "example.com");
    EXPECT_EQ(port.value("TcpSvrCount").toInt(), 8);
    const QJsonObject cloud = o.value("cloud").toObject();
    EXPECT_EQ(cloud.value("CloudId").toString(), "ABCDEFGHIJ0123456789");
    EXPECT_EQ(cloud.value("CloudPswd").toString(), "******");

    const CtlRun xc = ctl({"--json", "read", "020000000003"});
    ASSERT_EQ(xc.exitCode, 0) << xc.err.toStdString();
    EXPECT_EQ(xc.json().object().value("kind").toString(), "XC");
    EXPECT_FALSE(xc.json().object().contains("cloud"));
}

TEST_F(CtlLab, WriteOfTwoFieldsKeepsEveryOtherByteOfTheModule)
{
    const p7::Bytes baseBefore = fromHex(moduleState(MacA).value("base").toString());
    const p7::Bytes portBefore = fromHex(moduleState(MacA).value("port").toString());
    const int restarts = moduleState(MacA).value("restarts").toInt();
    const CtlRun run = ctl({"write", "02-00-00-00-00-01", "ModName=Renamed", "WebPort=8080"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.count("ACK."), 3) << run.err.toStdString();  // base, port, restart
    // The module may write its state a moment after its last answer.
    EXPECT_TRUE(labtest::waitFor(
        [&] { return moduleState(MacA).value("restarts").toInt() == restarts + 1; }, 3000));

    p7::Bytes baseExpected = baseBefore;
    putText(baseExpected, BaseModName, BaseModNameLen, "Renamed");
    baseExpected[BaseWebPort] = 8080 & 0xFF;
    baseExpected[BaseWebPort + 1] = 8080 >> 8;
    EXPECT_EQ(hex(fromHex(moduleState(MacA).value("base").toString())), hex(baseExpected));

    // The port block comes back as it was, but for bytes 8-11, which the builder always zeroes.
    p7::Bytes portExpected = portBefore;
    std::fill_n(portExpected.begin() + 8, 4, 0);
    EXPECT_EQ(hex(fromHex(moduleState(MacA).value("port").toString())), hex(portExpected));
}

TEST_F(CtlLab, VerifyReadsBackWhatWasWritten)
{
    const CtlRun run = ctl({"write", MacA, "DevId=4660", "WorkMode=3", "--verify"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Verified")) << run.err.toStdString();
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

    const p7::Bytes targetBaseBefore = fromHex(moduleState(MacB).value("base").toString());
    const CtlRun run = ctl({"import", MacB, file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.count("ACK."), 4) << run.err.toStdString();  // base, port, cloud, restart

    const QJsonObject source = ctl({"--json", "read", MacA}).json().object();
    const QJsonObject target = ctl({"--json", "read", MacB}).json().object();
    for (const char* group : {"base", "port"}) {
        const QJsonObject s = source.value(group).toObject();
        const QJsonObject t = target.value(group).toObject();
        for (const QString& key : s.keys()) {
            if (key == "StaticIP" || key == "UserMAC")
                EXPECT_NE(t.value(key), s.value(key)) << key.toStdString();
            else
                EXPECT_EQ(t.value(key), s.value(key)) << key.toStdString();
        }
    }
    EXPECT_EQ(target.value("cloud").toObject().value("CloudId").toString(), "ABCDEFGHIJ0123456789");
    // The target's own secrets stay: its stored password and its cloud code.
    ASSERT_TRUE(labtest::waitFor([&] { return moduleState(MacB).value("restarts").toInt() == 1; }, 3000));
    const p7::Bytes targetBase = fromHex(moduleState(MacB).value("base").toString());
    EXPECT_EQ(p7::Bytes(targetBase.begin() + BasePassword, targetBase.begin() + BasePassword + 6),
              p7::Bytes(targetBaseBefore.begin() + BasePassword,
                        targetBaseBefore.begin() + BasePassword + 6));
    const p7::Bytes targetCloud = fromHex(moduleState(MacB).value("cloud").toString());
    EXPECT_EQ(p7::BytesToText(std::span(targetCloud).subspan(22), 8), "bcode123");
}

TEST_F(CtlLab, BadValuesAreRefusedBeforeAnythingIsSent)
{
    const int heardBefore = heardCount();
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
    EXPECT_EQ(heardCount(), heardBefore);
}

TEST_F(CtlLab, ExitStatusTellsWhatWentWrong)
{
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
    const int restarts = moduleState(MacC).value("restarts").toInt();
    ASSERT_EQ(ctl({"restart", MacC}).exitCode, 0);
    EXPECT_TRUE(labtest::waitFor(
        [&] { return moduleState(MacC).value("restarts").toInt() == restarts + 1; }, 3000));
    const CtlRun reset = ctl({"--lang", "zh", "reset", MacC});
    ASSERT_EQ(reset.exitCode, 0);
    EXPECT_TRUE(reset.err.contains(QString::fromUtf8("正确执行"))) << reset.err.toStdString();
    EXPECT_TRUE(labtest::waitFor(
        [&] { return moduleState(MacC).value("factoryResets").toInt() == 1; }, 3000));
}

TEST_F(CtlLab, NoPasswordIsEverPrinted)
{
    const CtlRun run = ctl({"--hex", "write", MacA, "Password=pw9876", "--verify"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString all = run.out + run.err;
    for (const QString& secret : {Login, QString("pw9876"), StoredPassword}) {
        EXPECT_FALSE(all.contains(secret)) << secret.toStdString();
        QString spaced;
        for (QChar c : secret)
            spaced += QString::asprintf("%02X ", c.toLatin1());
        EXPECT_FALSE(all.contains(spaced.trimmed())) << spaced.toStdString();
    }
    EXPECT_TRUE(all.contains("** ** ** ** ** **"));
    // Put A's stored password back for the other tests.
    ASSERT_EQ(ctl({"write", MacA, "Password=" + StoredPassword}).exitCode, 0);
}

// p7sim's boot loader in m1, woken and served by "p7ctl upgrade".
class BootLoader {
public:
    BootLoader(const QString& image, const QString& out, const QStringList& extra)
    {
        const QString ns = qEnvironmentVariable("P7_LAB_PREFIX") + "-m1";
        QStringList args{"netns", "exec", ns, P7SIM_PATH, "boot", "--mac", BootMac, "--out", out,
                         "--bootp-interval", "300"};
        if (!extra.contains("--tag"))
            args << "--tag-from" << image;
        process_.start("ip", args + extra);
        ready_ = process_.waitForStarted(5000) &&
                 labtest::waitFor([&] { return process_.canReadLine(); }, 10000) &&
                 process_.readLine().trimmed() == "ready";
    }
    ~BootLoader()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    bool ready() const { return ready_; }
    static inline const QString BootMac = "02 00 4C 00 00 01";

private:
    QProcess process_;
    bool ready_ = false;
};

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
        EXPECT_TRUE(run.err.contains("100%")) << run.err.toStdString();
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

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
