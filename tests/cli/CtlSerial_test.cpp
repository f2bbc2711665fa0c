// p7ctl's serial commands against p7sim playing a module on a pty.
#include "CtlProcess.h"
#include "PtyFixture.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace ctltest;

namespace {

TEST(CtlSerial, ReadsAnXbModuleAsRecords)
{
    p7test::SimModule sim;
    ASSERT_TRUE(sim.start("xb")) << sim.error().toStdString();
    const CtlRun run = runCtl({"--json", "serial", "read", "--port", sim.device(), "--model", "XB"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject o = run.json().object();
    EXPECT_EQ(o.value("kind").toString(), "XB");
    EXPECT_TRUE(o.value("base").isObject());
    EXPECT_TRUE(o.value("port").isObject());
    EXPECT_EQ(o.value("base").toObject().value("Password").toString(), "******");
}

TEST(CtlSerial, ReadsAnXaModuleAsItsBody)
{
    p7test::SimModule sim;
    ASSERT_TRUE(sim.start("xa", {"--baud", "1024000"})) << sim.error().toStdString();
    const CtlRun run = runCtl({"--json", "serial", "read", "--port", sim.device(), "--model", "xa"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject o = run.json().object();
    EXPECT_EQ(o.keys(), (QStringList{"body", "kind"}));
    EXPECT_EQ(o.value("kind").toString(), "XA");
    const QJsonObject body = o.value("body").toObject();
    EXPECT_EQ(body.value("BaudRate").toInt(), 1024000);  // not in the page's list: still read
    for (const char* key : {"DeIP", "DePort", "ModuleIP", "ModulePort", "Gateway", "WorkMode", "BaudRate",
                            "Parity", "DataBits", "StopBits", "ID", "Options", "Mask"})
        EXPECT_TRUE(body.contains(key)) << key;
}

TEST(CtlSerial, WritesTheNamedFieldsAndNothingElse)
{
    p7test::SimModule xb;
    ASSERT_TRUE(xb.start("xb")) << xb.error().toStdString();
    const QJsonObject before = xb.state().value("portParam").toObject();
    const CtlRun run = runCtl({"serial", "write", "--port", xb.device(), "--model", "XB",
                               "BaudRate=9600", "ModName=Line-1"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.count("setup success"), 2) << run.err.toStdString();
    const QJsonObject port = xb.state().value("portParam").toObject();
    EXPECT_EQ(port.value("BaudRate").toInt(), 9600);
    EXPECT_EQ(port.value("RemoteAddr"), before.value("RemoteAddr"));
    EXPECT_EQ(xb.state().value("baseParam").toObject().value("ModName").toString(), "Line-1");

    p7test::SimModule xa;
    ASSERT_TRUE(xa.start("xa")) << xa.error().toStdString();
    const CtlRun xaRun = runCtl({"--json", "serial", "write", "--port", xa.device(), "--model", "XA",
                                 "Parity=EVEN", "DataBits=7", "ModulePort=20108"});
    ASSERT_EQ(xaRun.exitCode, 0) << xaRun.err.toStdString();
    const QByteArray body = QByteArray::fromHex(xa.state().value("body").toString().toLatin1());
    ASSERT_EQ(body.size(), 28);
    EXPECT_EQ(static_cast<std::uint8_t>(body[20]), 0x1A);  // EVEN, 7 data bits, 1 stop bit
    EXPECT_EQ(static_cast<std::uint8_t>(body[10]), 0x8C);  // 20108, low byte first
    EXPECT_EQ(static_cast<std::uint8_t>(body[11]), 0x4E);
}

TEST(CtlSerial, FailuresHaveTheirExitStatus)
{
    const CtlRun missing = runCtl({"--lang", "en", "serial", "read", "--port", "/dev/p7-no-such-port",
                                   "--model", "XB"});
    EXPECT_EQ(missing.exitCode, 6);
    EXPECT_TRUE(missing.err.contains("Serial is Occupied")) << missing.err.toStdString();

    p7test::SimModule silent;
    ASSERT_TRUE(silent.start("xb", {"--fault", "silent"})) << silent.error().toStdString();
    EXPECT_EQ(runCtl({"serial", "read", "--port", silent.device(), "--model", "XB"}).exitCode, 4);

    p7test::SimModule garbled;
    ASSERT_TRUE(garbled.start("xa", {"--fault", "bad-checksum"})) << garbled.error().toStdString();
    const CtlRun bad = runCtl({"--lang", "en", "serial", "read", "--port", garbled.device(), "--model", "XA"});
    EXPECT_EQ(bad.exitCode, 5);
    EXPECT_TRUE(bad.err.contains("Packet Header error")) << bad.err.toStdString();

    p7test::SimModule untouched;
    ASSERT_TRUE(untouched.start("xa")) << untouched.error().toStdString();
    const QString bodyBefore = untouched.state().value("body").toString();
    EXPECT_EQ(runCtl({"serial", "write", "--port", untouched.device(), "--model", "XA", "Parity=EVEN",
                      "DePort=65536"}).exitCode, 1);
    EXPECT_EQ(untouched.state().value("body").toString(), bodyBefore);
}

TEST(CtlUsage, HelpDescribesEveryCommandAndOption)
{
    const CtlRun help = runCtl({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    for (const char* word : {"search", "read", "write", "export", "import", "restart", "reset", "upgrade",
                             "serial list", "serial read", "serial write", "--json", "--user", "--password",
                             "--lang", "--hex", "--wait", "--config-dir", "P7_PASSWORD"})
        EXPECT_TRUE(help.out.contains(word)) << word;
    struct Case {
        QStringList command;
        QStringList words;
    };
    const Case cases[] = {
        {{"write"}, {"--verify", "--cloud", "MAC", "FIELD=VALUE"}},
        {{"import"}, {"--with-identity", "FILE"}},
        {{"upgrade"}, {"--ip", "--mac", "--file", "--local-ip"}},
        {{"serial", "write"}, {"--port", "--model", "FIELD=VALUE"}},
    };
    for (const Case& c : cases) {
        const CtlRun run = runCtl(c.command + QStringList{"--help"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.startsWith("Usage: p7ctl " + c.command.join(' '))) << run.out.toStdString();
        for (const QString& w : c.words)
            EXPECT_TRUE(run.out.contains(w)) << c.command.join(' ').toStdString() << " " << w.toStdString();
    }
    EXPECT_EQ(runCtl({"frobnicate"}).exitCode, 1);
    EXPECT_EQ(runCtl({"--lang", "fr", "search"}).exitCode, 1);
    EXPECT_EQ(runCtl({"--wait", "soon", "search"}).exitCode, 1);
    EXPECT_EQ(runCtl({}).exitCode, 1);
}

TEST(CtlUsage, SerialListAnswers)
{
    const CtlRun run = runCtl({"--json", "serial", "list"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.json().isArray()) << run.out.toStdString();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
