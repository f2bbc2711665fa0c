// SPDX-License-Identifier: GPL-3.0-or-later
// p7ctl's serial commands against p7sim playing a module on a pty.
#include "CtlProcess.h"
#include "PtyFixture.h"

#include "ParamLayout.h"
#include "SerialExchange.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace ctltest;

namespace {

// An XB module reads back as two blocks, base and port, each printed as an object of named fields.
// The read must also mask the password: the six stars are expected whatever the module holds.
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

// An XA module has one block, so its record is a single body object. The model is typed in lower
// case here and must still come out as XA.
TEST(CtlSerial, ReadsAnXaModuleAsItsBody)
{
    p7test::SimModule sim;
    ASSERT_TRUE(sim.start("xa", {"--baud", "1024000"})) << sim.error().toStdString();
    const CtlRun run = runCtl({"--json", "serial", "read", "--port", sim.device(), "--model", "xa"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject o = run.json().object();
    // QJsonObject returns its keys in sorted order, so the expected list has to be alphabetical.
    // Comparing the whole list also proves that no base or port object is printed for this model.
    EXPECT_EQ(o.keys(), (QStringList{"body", "kind"}));
    EXPECT_EQ(o.value("kind").toString(), "XA");
    const QJsonObject body = o.value("body").toObject();
    EXPECT_EQ(body.value("BaudRate").toInt(), 1024000);  // not in the page's list: still read
    for (const char* key : {"DeIP", "DePort", "ModuleIP", "ModulePort", "Gateway", "WorkMode", "BaudRate",
                            "Parity", "DataBits", "StopBits", "ID", "Options", "Mask"})
        EXPECT_TRUE(body.contains(key)) << key;
}

// The XB half seeds the module with odd values, takes a snapshot, writes two fields through p7ctl
// and compares the bytes with the snapshot. That shows a write starts from what the module holds
// and not from defaults. The XA half checks how named values are packed into the body.
TEST(CtlSerial, WritesTheNamedFieldsAndNothingElse)
{
    p7test::SimModule xb;
    ASSERT_TRUE(xb.start("xb")) << xb.error().toStdString();
    // Values no page item shows, and bytes no field holds, put into the module first.
    p7::SerialExchange exchange;
    exchange.port().setPortName(xb.device());
    // Lets the finished signal come as soon as the module has answered, so the wait below does not
    // have to sit out a fixed time.
    exchange.setFinishWhenComplete(true);
    QByteArray base = QByteArray::fromHex(xb.state().value("base").toString().toLatin1());
    QByteArray port = QByteArray::fromHex(xb.state().value("port").toString().toLatin1());
    base[0] = 0x5A;
    base[60] = 0x3C;
    port[p7::layout::PortFlowControl] = 2;
    port[p7::layout::PortWorkMode] = 0;
    // The OR keeps the flag bits the module already had and adds the Modbus bit and the top bit.
    // The cast is needed because the OR yields an int, while QByteArray holds char.
    port[p7::layout::PortFlags] = static_cast<char>(port[p7::layout::PortFlags] | p7::layout::PortModbusBit | 0x80);
    port[59] = 0x11;
    // The spy must be connected before the write starts, or a signal sent early would go
    // unrecorded. Its wait() runs the event loop, which the exchange needs to make progress.
    QSignalSpy done(&exchange, &p7::SerialExchange::finished);
    ASSERT_TRUE(exchange.writeXbBlocks(p7::Bytes(base.begin(), base.end()), p7::Bytes(port.begin(), port.end())));
    ASSERT_TRUE(done.wait(10000));
    ASSERT_TRUE(exchange.outcome().complete());
    // Taken after the seeding and before p7ctl runs, so the expected bytes include the odd values.
    // A snapshot from before the seeding would make the comparison below fail.
    const QJsonObject before = xb.state();

    // The exchange object is still alive here, and a port held elsewhere makes p7ctl exit with 6.
    // This run therefore relies on the exchange having let go of the line when it finished.
    const CtlRun run = runCtl({"--lang", "en", "serial", "write", "--port", xb.device(), "--model", "XB",
                               "BaudRate=9600", "ModName=Line-1"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "Written over the serial line and acknowledged: BaudRate, ModName.\n");
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    const QJsonObject after = xb.state();
    EXPECT_EQ(after.value("portParam").toObject().value("BaudRate").toInt(), 9600);
    EXPECT_EQ(after.value("baseParam").toObject().value("ModName").toString(), "Line-1");
    // Every other byte as the module had it, but the four the builder always clears.
    QByteArray portExpected = QByteArray::fromHex(before.value("port").toString().toLatin1());
    // The first four port bytes hold the baud rate, low byte first: 9600 is 0x2580, so they become
    // 80 25 00 00. All the other expected bytes stay as in the snapshot.
    portExpected[0] = static_cast<char>(0x80);
    portExpected[1] = 0x25;
    portExpected[2] = 0;
    portExpected[3] = 0;
    // Both sides are turned into spaced hex so that a failure prints readable bytes.
    EXPECT_EQ(QByteArray::fromHex(after.value("port").toString().toLatin1()).toHex(' '), portExpected.toHex(' '));
    const QByteArray baseAfter = QByteArray::fromHex(after.value("base").toString().toLatin1());
    // The base block is not compared whole, because the new ModName changes it. The two seeded
    // bytes stand in for the part that must survive.
    EXPECT_EQ(baseAfter[0], 0x5A);
    EXPECT_EQ(baseAfter[60], 0x3C);

    p7test::SimModule xa;
    ASSERT_TRUE(xa.start("xa")) << xa.error().toStdString();
    const CtlRun xaRun = runCtl({"--json", "serial", "write", "--port", xa.device(), "--model", "XA",
                                 "Parity=EVEN", "DataBits=7", "ModulePort=20108"});
    ASSERT_EQ(xaRun.exitCode, 0) << xaRun.err.toStdString();
    EXPECT_TRUE(xaRun.json().object().value("applied").toBool());
    const QByteArray body = QByteArray::fromHex(xa.state().value("body").toString().toLatin1());
    // The size is asserted first because the checks below index into the body; an empty or short
    // state would otherwise be read past its end.
    ASSERT_EQ(body.size(), 28);
    // The casts matter where char is signed: 0x8C would read as a negative number and never equal
    // the expected value.
    EXPECT_EQ(static_cast<std::uint8_t>(body[20]), 0x1A);  // EVEN, 7 data bits, 1 stop bit
    EXPECT_EQ(static_cast<std::uint8_t>(body[10]), 0x8C);  // 20108, low byte first
    EXPECT_EQ(static_cast<std::uint8_t>(body[11]), 0x4E);
}

// Each row a way a serial command ended that, before, did not say what happened (or said the
// wrong thing): its exit status and its message.
TEST(CtlSerial, EveryFailureSaysWhatHappened)
{
    struct Case {
        const char* name;
        const char* model;
        QStringList faults;
        QStringList command;  // after --port and --model
        int exitCode;
        const char* message;
    };
    const QStringList read = {"serial", "read"};
    const QStringList writeXa = {"serial", "write", "Parity=EVEN"};
    // The exit status tells the kinds of failure apart: 1 for arguments refused up front, 4 for
    // silence, 5 for an answer that arrived but cannot be taken as success. The doubled
    // acknowledgement ends with 5 even though its message says the write was applied.
    const Case cases[] = {
        {"a reply split by a pause", "xb", {"--fault", "split"}, read, 5, "2 pieces (68 + 69 bytes)"},
        {"a doubled acknowledgement", "xa", {"--fault", "double-ack"}, writeXa, 5, "applied the write"},
        {"a checksum error", "xa", {"--fault", "bad-checksum"}, read, 5, "check sum is not correct"},
        {"no answer", "xb", {"--fault", "silent"}, read, 4, "No answer in time"},
        {"a cloud field", "xb", {}, {"serial", "write", "CloudId=12345678901234567890"}, 1,
         "the serial line carries no cloud settings"},
        {"a field an XA body does not have", "xa", {}, {"serial", "write", "ModName=x"}, 1,
         "not a field of an XA or XC module"},
        {"an address of three parts", "xa", {}, {"serial", "write", "DeIP=192.168.1."}, 1, "four parts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh simulated module, so neither a fault nor a count of writes carries
        // over to the next.
        p7test::SimModule sim;
        ASSERT_TRUE(sim.start(c.model, c.faults)) << sim.error().toStdString();
        // The shortened wait of 800 ms keeps the silent row quick. The port and model go after the
        // command's own words, so field assignments and options are also tried in mixed order.
        QStringList args = QStringList{"--lang", "en", "--wait", "800"} + c.command;
        args << "--port" << sim.device() << "--model" << c.model;
        const CtlRun run = runCtl(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        // A refused argument must stop the command before the line is used for a write, so the
        // module has counted none.
        if (c.exitCode == 1) {
            EXPECT_EQ(sim.state().value("writes").toInt(), 0);
        }
    }

    // A port that does not exist, and one that another program holds.
    const CtlRun missing = runCtl({"--lang", "en", "serial", "read", "--port", "/dev/p7-no-such-port",
                                   "--model", "XB"});
    EXPECT_EQ(missing.exitCode, 6);
    EXPECT_TRUE(missing.err.contains("/dev/p7-no-such-port: no such port")) << missing.err.toStdString();
    p7test::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    p7::ComPort holder;
    holder.setPortName(pty.slavePath());
    // This process keeps the port open while p7ctl tries it from another process, so holder has to
    // stay in scope until that run has ended.
    ASSERT_TRUE(holder.OpenComPort());
    const CtlRun held = runCtl({"--lang", "en", "serial", "read", "--port", pty.slavePath(), "--model", "XB"});
    EXPECT_EQ(held.exitCode, 6);
    EXPECT_TRUE(held.err.contains("in use by another program")) << held.err.toStdString();
}

TEST(CtlSerial, ACommandEndsWhenItsAnswerIsCompleteAndHonoursWait)
{
    p7test::SimModule sim;
    ASSERT_TRUE(sim.start("xb")) << sim.error().toStdString();
    QElapsedTimer clock;
    // Started once the simulator is up, so its start-up is not counted. The start of the p7ctl
    // process is, which is why the limit is generous.
    clock.start();
    EXPECT_EQ(runCtl({"serial", "read", "--port", sim.device(), "--model", "XB"}).exitCode, 0);
    EXPECT_LT(clock.elapsed(), 1500);  // not the 2 s of the window's wait
    p7test::SimModule silent;
    ASSERT_TRUE(silent.start("xb", {"--fault", "silent"})) << silent.error().toStdString();
    clock.restart();
    // With a wait of 200 ms, about 1300 ms are left for starting the process. A command that
    // ignored the option and waited 2 s would exceed the limit.
    EXPECT_EQ(runCtl({"--wait", "200", "serial", "read", "--port", silent.device(), "--model", "XB"}).exitCode, 4);
    EXPECT_LT(clock.elapsed(), 1500);
}

TEST(CtlUsage, HelpDescribesEveryCommandAndOption)
{
    const CtlRun help = runCtl({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    for (const char* word : {"search", "read", "write", "export", "import", "restart", "reset", "upgrade",
                             "serial list", "serial read", "serial write", "fields", "--json", "--user", "--password",
                             "--lang", "--hex", "--wait", "--config-dir", "P7_PASSWORD", "Other users",
                             "P7Lang.txt", "before or after the command"})
        EXPECT_TRUE(help.out.contains(word)) << word;
    struct Case {
        QStringList command;
        QStringList words;
    };
    const Case cases[] = {
        {{"search"}, {}},
        {{"read"}, {"MAC"}},
        {{"write"}, {"--verify", "--cloud", "MAC", "FIELD=VALUE", "FlowControl", "1,3,5", "CloudPswd"}},
        {{"export"}, {"FILE", "standard output"}},
        {{"import"}, {"--with-identity", "FILE"}},
        {{"restart"}, {"MAC"}},
        {{"reset"}, {"MAC"}},
        {{"upgrade"}, {"--ip", "--mac", "--file", "--local-ip"}},
        {{"serial", "list"}, {}},
        {{"serial", "read"}, {"--port", "--model"}},
        {{"serial", "write"}, {"--port", "--model", "FIELD=VALUE", "DeIP", "ModName"}},
        {{"fields"}, {}},
    };
    for (const Case& c : cases) {
        const CtlRun run = runCtl(c.command + QStringList{"--help"});
        EXPECT_EQ(run.exitCode, 0) << c.command.join(' ').toStdString();
        // The usage line must name the full command, for example "Usage: p7ctl serial list" for
        // the two-word form. Rows without words of their own are checked by this and the exit
        // status alone.
        EXPECT_TRUE(run.out.startsWith("Usage: p7ctl " + c.command.join(' '))) << run.out.toStdString();
        for (const QString& w : c.words)
            EXPECT_TRUE(run.out.contains(w)) << c.command.join(' ').toStdString() << " " << w.toStdString();
    }
    // A command group with --help succeeds, while the bare group is an error in the next test.
    const CtlRun serial = runCtl({"serial", "--help"});
    EXPECT_EQ(serial.exitCode, 0);
    EXPECT_TRUE(serial.out.contains("serial read")) << serial.out.toStdString();
    const CtlRun fields = runCtl({"fields"});
    EXPECT_EQ(fields.exitCode, 0);
    for (const char* field : {"AddrType", "UserMAC", "TcpStyle", "CloudPswd", "DeIP", "Mask"})
        EXPECT_TRUE(fields.out.contains(field)) << field;
}

TEST(CtlUsage, ArgumentsAreCheckedAndErrorsComeAsJsonWhenAsked)
{
    struct Case {
        QStringList args;
        int exitCode;
    };
    // None of these rows needs a module: each is either refused or only lists fields. The empty
    // row still gets --config-dir from runCtl, so it stands for options without a command.
    const Case cases[] = {
        {{"frobnicate"}, 1},
        {{"--lang", "fr", "search"}, 1},
        {{"--wait", "soon", "search"}, 1},
        {{"--wait", "010", "fields"}, 0},
        {{}, 1},
        {{"serial"}, 1},
        {{"fields", "extra"}, 1},
        {{"read"}, 1},
        {{"read", "001122334455", "--port", "x"}, 1},  // an option of another command
        {{"fields", "--json"}, 0},
        {{"--user", "abc def", "fields"}, 1},
        {{"--password", "sevenpw", "fields"}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runCtl(c.args).exitCode, c.exitCode) << c.args.join(' ').toStdString();
    // With --json an error is also printed to standard output as an object, and its exit member
    // must repeat the status of the process.
    const CtlRun json = runCtl({"read", "--json"});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(json.json().object().value("exit").toInt(), 1);
    EXPECT_FALSE(json.json().object().value("error").toString().isEmpty());
    // The empty first member leaves standard output piped; the second adds the variable to the
    // environment. A bad password from there is refused like one from the option, and the message
    // names the variable without showing its value.
    const CtlRun env = runCtl({"fields"}, {{}, {"P7_PASSWORD=sevenpw"}});
    EXPECT_EQ(env.exitCode, 1);
    EXPECT_TRUE(env.err.contains("P7_PASSWORD")) << env.err.toStdString();
    EXPECT_FALSE(env.err.contains("sevenpw"));
}

TEST(CtlUsage, SerialListAnswers)
{
    const CtlRun run = runCtl({"--json", "serial", "list"});
    EXPECT_EQ(run.exitCode, 0);
    // Only the shape is checked, since the ports depend on the machine; an empty array passes too.
    EXPECT_TRUE(run.json().isArray()) << run.out.toStdString();
}

// p7ctl writes no file of its own: not the language file beside the program, not the folder
// it is told to look in.
TEST(CtlUsage, RunningWritesNoFile)
{
    QTemporaryDir home;
    const QString missing = home.filePath("never-made");
    const QString beside = QFileInfo(QStringLiteral(P7CTL_PATH)).absolutePath() + "/P7Lang.txt";
    // The file may already lie beside the program, so the test compares before and after instead
    // of demanding that it be absent.
    const bool besideBefore = QFile::exists(beside);
    CtlSetup setup;
    // Both variables point into the temporary folder, so a settings folder derived from either
    // would be made there and not in the user's home.
    setup.environment = {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path()};
    // Uses runProgram directly because runCtl would add --config-dir, and this run has to fall
    // back on the default folder. The next one names a folder that does not exist and must not
    // create it.
    EXPECT_EQ(runProgram(P7CTL_PATH, {"fields"}, setup).exitCode, 0);
    EXPECT_EQ(runProgram(P7CTL_PATH, {"--config-dir", missing, "fields"}, setup).exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(QFile::exists(beside), besideBefore);
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

}  // namespace

int main(int argc, char** argv)
{
    // The application object must exist before the tests run, because the signal spy's wait needs
    // an event loop.
    QCoreApplication app(argc, argv);
    // Qt must know a custom type before it can carry it in a queued signal, so it is registered
    // before any test uses the serial classes.
    qRegisterMetaType<p7::SerialLogLine>();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
