// SPDX-License-Identifier: GPL-3.0-or-later
// The serial commands end to end: the exchange on one end of a pty pair, p7sim playing the
// module on the other.
#include "PtyFixture.h"
#include "SerialExchange.h"

#include "ParamBlocks.h"
#include "ParamLayout.h"
#include "SerialFrames.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace p7;
using p7test::LogRecorder;
using p7test::SimModule;

namespace {

// A whole XA write frame: the header 55 BA, the 28 body bytes and a checksum. The body bytes add
// up to 2745, or 0x0AB9, and the low byte B9 closes the frame; the header is not in the sum. The
// trailing space belongs to the text, since the hex formatter puts one after each byte.
const QString ExampleFrameHex =
    "55 BA C9 00 A8 C0 2A 20 07 00 A8 C0 8C 4E C9 00 A8 C0 01 00 C2 01 03 00 00 00 00 FF FF FF B9 ";

QString hexOf(const QByteArray& bytes)
{
    return QString::fromStdString(BytesToHexText(ByteView(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()))));
}

// Each test gets its own exchange, log and spies. Commands run on the Qt event loop, so a test
// starts one, calls waitFinished() to let it run, and then checks the log, the signals and the
// state the simulator reports. The simulator itself starts only when a test asks for it.
class ExchangeTest : public ::testing::Test {
protected:
    void startSim(const QString& model, const QStringList& extra = {})
    {
        // A fatal failure here returns from this helper alone, not from the test that called it.
        ASSERT_TRUE(sim.start(model, extra)) << sim.error().toStdString();
        exchange.port().setPortName(sim.device());
    }
    // The log is connected before a test body runs, so the lines raised while a command is being
    // started are recorded too.
    void SetUp() override
    {
        QObject::connect(&exchange, &SerialExchange::logLine,
                         [this](const SerialLogLine& line) { log.add(line); });
    }
    // The base and port blocks the module holds now, as its reply would carry them.
    Bytes simBlocks() const
    {
        // The state comes from a file the simulator writes. If that cannot be read the object is
        // empty, and so are the returned blocks.
        const QJsonObject state = sim.state();
        const QByteArray blocks = QByteArray::fromHex(state["base"].toString().toLatin1() +
                                                      state["port"].toString().toLatin1());
        return Bytes(blocks.begin(), blocks.end());
    }
    // Runs the event loop until the command has closed the port.
    void waitFinished()
    {
        // wait() counts only signals that arrive while it runs. Call this straight after starting
        // a command; a finished() that came earlier would leave it waiting until the timeout.
        ASSERT_TRUE(finished.wait(15000)) << "the command did not finish";
        EXPECT_FALSE(exchange.busy());
        EXPECT_FALSE(exchange.port().ComOpened());
    }
    // The operation-log lines as "colour:keys+text", in order.
    QStringList opLines() const
    {
        // The text follows the keys without a separator, so a line with no keys, Default colour
        // and the text "shown" becomes "0:shown".
        QStringList out;
        for (const auto& r : log.lines)
            if (r.line.target == LogTarget::Operation)
                out << QString::number(static_cast<int>(r.line.colour)) + ":" +
                           r.line.keys.join('+') + r.line.text;
        return out;
    }
    // A logged frame takes three entries: direction, length and hex bytes. Index 2 is therefore
    // the hex of the first frame sent.
    QStringList streamLines() const
    {
        QStringList out;
        for (const auto& r : log.lines)
            if (r.line.target == LogTarget::DataStream)
                out << r.line.text;
        return out;
    }

    SimModule sim;
    SerialExchange exchange;
    LogRecorder log;
    // The spies connect to exchange as they are constructed, so they must stay declared after it.
    QSignalSpy finished{&exchange, &SerialExchange::finished};
    QSignalSpy chunks{&exchange, &SerialExchange::chunkReceived};
};

// Prefixes in the form opLines() builds, so that expected lines can be written as colour plus
// keys.
const QString Green = QString::number(static_cast<int>(LogColour::Green)) + ":";
const QString Red = QString::number(static_cast<int>(LogColour::Red)) + ":";

}  // namespace

TEST_F(ExchangeTest, ReadXB)
{
    startSim("xb");
    QSignalSpy cleared(&exchange, &SerialExchange::logsCleared);
    // The signal passes references, so copies are kept for the checks made after the command has
    // ended.
    std::vector<std::pair<TBaseParam, TarrComParam>> params;
    QObject::connect(&exchange, &SerialExchange::xbParams,
                     [&](const TBaseParam& b, const TarrComParam& p) { params.emplace_back(b, p); });
    ASSERT_TRUE(exchange.read(KindXB));
    // Checked before the event loop runs: the logs are cleared within read() itself, ahead of any
    // line of the new command.
    EXPECT_EQ(cleared.size(), 1);
    waitFinished();

    ASSERT_EQ(params.size(), 1u);
    const auto& [base, ports] = params[0];
    EXPECT_EQ(base.ModName, "p7sim-XB");
    EXPECT_EQ(base.Password, "p7sim");
    EXPECT_EQ(base.StaticIP, "192.168.0.7");
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].WorkMode, 1);
    EXPECT_EQ(ports[0].BaudRate, 115200);

    EXPECT_EQ(opLines(), (QStringList{Green + "lang_ComIsOpen", Green + "lang_ts_Send+lang_ts_OK",
                                      Green + "lang_ComIsClose"}));
    const QStringList stream = streamLines();
    // Two frames of three lines each, the two-byte request and the reply.
    ASSERT_EQ(stream.size(), 6);
    EXPECT_EQ(stream[0], "[ PC ] \u2192 [ Device ]");
    EXPECT_EQ(stream[1], "[ Length : 2 ]");
    EXPECT_EQ(stream[2], "55 BD ");
    EXPECT_EQ(stream[3], "[ PC ] \u2190 [ Device ]");
    EXPECT_EQ(stream[4], "[ Length : 137 ]");
    // The stored password (bytes 45-50 of the reply) is masked, nothing else.
    const QStringList bytes = stream[5].split(' ', Qt::SkipEmptyParts);
    // Each byte is one item, masked or not. The password "p7sim" has five characters, yet six
    // bytes are masked, so the mask covers the whole field and not just the characters in use.
    ASSERT_EQ(bytes.size(), 137);
    for (int i = 0; i < 137; ++i)
        EXPECT_EQ(bytes[i] == "**", i >= 45 && i <= 50) << i;
    EXPECT_EQ(sim.state()["reads"].toInt(), 1);
}

TEST_F(ExchangeTest, ReadXAWithABaudRateNotInThePageList)
{
    startSim("xa", {"--baud", "256000"});
    std::vector<XaPageValues> replies;
    QObject::connect(&exchange, &SerialExchange::xaReply,
                     [&](const XaPageValues& page) {
                         replies.push_back(page);
                         // Puts a marker into the same log as the exchange's own lines, which
                         // makes the order of the signal and those lines visible in opLines().
                         log.add({LogTarget::Operation, LogColour::Default, {}, "shown"});
                     });
    ASSERT_TRUE(exchange.read(KindXA));
    waitFinished();

    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].BaudRate, "256000");
    EXPECT_EQ(replies[0].ModuleIP, "192.168.0.7");
    EXPECT_EQ(replies[0].ModulePort, "20108");
    EXPECT_EQ(XAFlagsFromChecks(replies[0].Checks), OptRS485 | OptRFC2217);
    std::vector<std::string> items = XaBaudRateItems();
    // 256000 is not a listed rate, so it replaces the text of item 0 and that slot is chosen.
    EXPECT_EQ(ChooseBaudRate(items, replies[0].BaudRate), 0);
    EXPECT_EQ(items[0], "256000");
    // The page is shown first, then the read is logged.
    EXPECT_EQ(opLines(), (QStringList{Green + "lang_ComIsOpen", Green + "lang_ts_Send+lang_ts_OK",
                                      "0:shown", Green + "lang_ts_Read+lang_ts_OK",
                                      Green + "lang_ComIsClose"}));
    // value() gives an empty string for a missing index, so a log that is too short fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(streamLines().value(2), "55 BC ");
}

TEST_F(ExchangeTest, WriteXAFrameIsByteExactAndAcknowledged)
{
    startSim("xa");
    XaPageValues page;
    page.ModulePort = "20108";
    // The encoder alone refuses an empty ID. writeXaXc() writes "0" into the caller's page
    // instead, and the frame then carries ID 0.
    page.ID = "";
    ASSERT_TRUE(exchange.writeXaXc(page));
    EXPECT_EQ(page.ID, "0");
    waitFinished();

    // Two header bytes, 28 body bytes and one checksum byte make 31.
    EXPECT_EQ(streamLines().value(1), "[ Length : 31 ]");
    EXPECT_EQ(streamLines().value(2), ExampleFrameHex);
    EXPECT_EQ(opLines(), (QStringList{Green + "lang_ComIsOpen", Green + "lang_ts_Send+lang_ts_OK",
                                      Green + "lang_Ts_ComSetOk", Green + "lang_ComIsClose"}));
    const QJsonObject state = sim.state();
    EXPECT_EQ(state["writes"].toInt(), 1);
    // mid(6) drops the text "55 BA ", leaving the body and checksum. The state holds the body
    // alone, so the checksum is added back before comparing.
    EXPECT_EQ(state["body"].toString() + " B9 ", ExampleFrameHex.mid(6));
}

// A page that does not convert fails before the port is opened: no open or close line, no
// finished(), nothing on the line, and the port is free for the next command at once.
TEST_F(ExchangeTest, APageThatDoesNotConvertSendsNothingAndOpensNoPort)
{
    startSim("xb");
    struct Case {
        const char* what;
        bool xb;
        QString errorLine;
    };
    const Case cases[] = {
        {"XA: the design module port 201108", false, "Error"},
        {"XB: a local port above 65535", true, "Error (LocalPort)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The exchange is shared by all cases, so the log and the spy start empty for each one.
        log.lines.clear();
        finished.clear();
        XaPageValues xa;
        XbPageValues xb;
        // The rest of the XB page is filled with values that convert, leaving the local port 70000
        // as the one field that fails.
        xb.Base.StaticIP = xb.Base.SubnetMask = xb.Base.GatewayIP = "10.0.0.1";
        xb.Base.HTTPServerPort = xb.Base.LocationURLPort = "80";
        xb.Base.UserMAC = "FF FF FF FF FF FF";
        xb.Port.WorkMode = 1;
        xb.Port.LocalPort = "70000";
        EXPECT_FALSE(c.xb ? exchange.writeXb(xb, simBlocks()) : exchange.writeXaXc(xa));
        EXPECT_FALSE(exchange.busy());
        EXPECT_EQ(opLines(), (QStringList{Red + c.errorLine}));
        EXPECT_TRUE(streamLines().isEmpty());
        EXPECT_FALSE(exchange.outcome().converted);
        EXPECT_FALSE(exchange.outcome().portOpened);
        EXPECT_FALSE(exchange.outcome().complete());
    }
    // Bytes that were not part of a command would show up as skipped, so a zero sum means neither
    // a frame nor a stray byte reached the module.
    EXPECT_EQ(sim.state()["skippedBytes"].toInt() + sim.state()["writes"].toInt(), 0);
    // Nothing is left running: a read starts at once and is the only command that finishes.
    log.lines.clear();
    ASSERT_TRUE(exchange.read(KindXB));
    waitFinished();
    EXPECT_EQ(opLines().value(0), Green + "lang_ComIsOpen");
    // The spy was cleared before the last refused write, so a late finished() from that write
    // would make this 2.
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(sim.state()["reads"].toInt(), 1);
}

TEST_F(ExchangeTest, WriteXBSendsTwoFramesHalfASecondApart)
{
    startSim("xb");
    XbPageValues page;
    page.Base.StaticIP = "10.1.2.3";
    page.Base.SubnetMask = "255.0.0.0";
    page.Base.GatewayIP = "10.0.0.1";
    page.Base.HTTPServerPort = "8080";
    page.Base.LocationURLPort = "0";
    page.Base.ModName = "Line 4";
    page.Base.Username = "tech";
    page.Base.Password = "s3cr3";
    page.Base.UserMAC = "FF FF FF FF FF FF";
    page.Port.WorkMode = 3;
    page.Port.LocalPort = "4001";
    page.Port.BaudRate = "9600";
    std::vector<qint64> acks;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&exchange, &SerialExchange::acknowledged, [&] { acks.push_back(clock.elapsed()); });
    // The page is laid over the blocks the module holds now, and the result goes out as a base
    // frame and a port frame.
    ASSERT_TRUE(exchange.writeXb(page, simBlocks()));
    waitFinished();

    const auto sends = log.withKey("lang_ts_Send");
    ASSERT_EQ(sends.size(), 2u);
    // Measured between the two send lines of the log, using the times the recorder stored with
    // them.
    const qint64 spacing = sends[1]->ms - sends[0]->ms;
    EXPECT_GE(spacing, 450);   // the pause is a timer: never early
    EXPECT_LT(spacing, 1500);  // generous for a loaded machine
    ASSERT_EQ(acks.size(), 2u);
    EXPECT_EQ(log.withKey("lang_Ts_ComSetOk").size(), 2u);

    const QStringList stream = streamLines();
    EXPECT_TRUE(stream.contains("[ Length : 70 ]"));
    EXPECT_TRUE(stream.contains("[ Length : 66 ]"));
    // indexOf() gives -1 when the line is missing, so baseHex becomes 0. The direction line found
    // there does not split into 70 parts, and the size check below stops the test.
    const int baseHex = static_cast<int>(stream.indexOf("[ Length : 70 ]")) + 1;
    const QStringList baseBytes = stream.value(baseHex).split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(baseBytes.size(), 70);
    // The password field has the same place in the base frame as in the reply, and all six bytes
    // are masked although "s3cr3" has five characters.
    EXPECT_EQ(baseBytes.mid(45, 6), QStringList(6, "**"));
    EXPECT_EQ(baseBytes.mid(0, 2), (QStringList{"55", "BE"}));

    const QJsonObject state = sim.state();
    EXPECT_EQ(state["writes"].toInt(), 2);
    EXPECT_EQ(state["baseParam"]["ModName"].toString(), "Line 4");
    // The module receives the real password; the masking applies to the log text alone.
    EXPECT_EQ(state["baseParam"]["Password"].toString(), "s3cr3");
    EXPECT_EQ(state["baseParam"]["StaticIP"].toString(), "10.1.2.3");
    EXPECT_EQ(state["portParam"]["LocalPort"].toInt(), 4001);
    EXPECT_EQ(state["portParam"]["WorkMode"].toInt(), 3);
    EXPECT_EQ(state["portParam"]["BaudRate"].toInt(), 9600);
}

// A reply that fails its checksum raises no xaReply and logs a red line, but the command still
// ends in the normal way with the port closed.
TEST_F(ExchangeTest, ReplyWithABadChecksumIsRefused)
{
    startSim("xa", {"--fault", "bad-checksum"});
    QSignalSpy shown(&exchange, &SerialExchange::xaReply);
    ASSERT_TRUE(exchange.read(KindXA));
    waitFinished();
    EXPECT_EQ(shown.size(), 0);
    EXPECT_EQ(opLines(), (QStringList{Green + "lang_ComIsOpen", Green + "lang_ts_Send+lang_ts_OK",
                                      Red + "lang_DataHeadOrChkErr", Green + "lang_ComIsClose"}));
}

TEST_F(ExchangeTest, PortThatDoesNotExist)
{
    exchange.port().setPortName("/dev/p7-no-such-port");
    // The command is accepted even though the port cannot be opened. The failure arrives through
    // the log and finished(), unlike a page that does not convert, where the call returns false
    // and nothing finishes.
    ASSERT_TRUE(exchange.read(KindXB));
    waitFinished();
    const QStringList op = opLines();
    ASSERT_EQ(op.size(), 3);
    // Only the start is compared, because the reason after the path is the system's own text.
    EXPECT_TRUE(op[0].startsWith(Red + "lang_ComIsNo (/dev/p7-no-such-port: ")) << op[0].toStdString();
    EXPECT_EQ(op[1], Red + "lang_Ts_ComSendFailure");
    EXPECT_EQ(op[2], Green + "lang_ComIsClose");
    EXPECT_TRUE(streamLines().isEmpty());
}

TEST_F(ExchangeTest, LineFaultsOfTheModule)
{
    struct Case {
        const char* fault;
        bool write;  // an XA write instead of a read
        std::vector<int> chunkSizes;
        QStringList opBetween;  // operation lines between the send line and the close line
    };
    // A split reply arrives as two chunks of 16 bytes, and a doubled acknowledgement as one chunk
    // of two. Neither adds an operation line, so opBetween is empty in these cases, just as it is
    // for a silent module.
    const Case cases[] = {
        {"split", false, {16, 16}, {}},
        {"double-ack", true, {2}, {}},
        {"silent", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // The fault is chosen when the simulator starts, so each case runs its own module and
        // points the port at its new path. The fixture's sim stays unused here.
        SimModule module;
        ASSERT_TRUE(module.start("xa", {"--fault", c.fault})) << module.error().toStdString();
        exchange.port().setPortName(module.device());
        log.lines.clear();
        chunks.clear();
        finished.clear();
        XaPageValues page;
        page.ModulePort = "20108";
        ASSERT_TRUE(c.write ? exchange.writeXaXc(page) : exchange.read(KindXA));
        waitFinished();
        std::vector<int> sizes;
        for (const QList<QVariant>& args : chunks)
            sizes.push_back(static_cast<int>(args.at(0).toByteArray().size()));
        EXPECT_EQ(sizes, c.chunkSizes);
        if (c.chunkSizes == std::vector<int>{2}) {
            EXPECT_EQ(hexOf(chunks.at(0).at(0).toByteArray()), "4B 4B ");
        }
        // The lists are joined so that the close line must follow directly when opBetween is
        // empty.
        EXPECT_EQ(opLines(), QStringList{Green + "lang_ComIsOpen"} +
                                 QStringList{Green + "lang_ts_Send+lang_ts_OK"} + c.opBetween +
                                 QStringList{Green + "lang_ComIsClose"});
    }
}

TEST_F(ExchangeTest, ASecondCommandWhileOneRunsIsRefused)
{
    startSim("xb");
    ASSERT_TRUE(exchange.read(KindXB));
    XaPageValues page;
    // With a port that converts, the refusal below can only come from the command already running.
    page.ModulePort = "20108";
    EXPECT_FALSE(exchange.read(KindXA));
    EXPECT_FALSE(exchange.writeXaXc(page));
    waitFinished();
    EXPECT_EQ(finished.size(), 1);
    // Each of the two refused calls logs a send failure, while the running read still finishes
    // once and reaches the module once.
    EXPECT_EQ(log.withKey("lang_Ts_ComSendFailure").size(), 2u);
    EXPECT_EQ(sim.state()["reads"].toInt(), 1);
    // Once closed, the next command runs.
    ASSERT_TRUE(exchange.read(KindXB));
    waitFinished();
    EXPECT_EQ(sim.state()["reads"].toInt(), 2);
}

// What a command got, for the front ends: a reply in pieces or a doubled acknowledgement must not
// look like the reply or the acknowledgement that was waited for.
TEST_F(ExchangeTest, OutcomeTellsACompleteAnswerFromALineFault)
{
    // The counts sort whatever came back: valid replies, acknowledgements, and chunks that are
    // neither. Each half of a split reply counts as another chunk, and so does 4B 4B, so neither
    // makes the command complete.
    struct Case {
        const char* fault;  // empty: none
        bool write;
        int replies;
        int acks;
        int otherChunks;
        bool complete;
    };
    const Case cases[] = {
        {"", false, 1, 0, 0, true},
        {"", true, 0, 1, 0, true},
        {"split", false, 0, 0, 2, false},
        {"double-ack", true, 0, 0, 1, false},
        {"bad-checksum", false, 0, 0, 0, false},
        {"silent", true, 0, 0, 0, false},
    };
    // The wait has to outlast that pause, or the second half would not be received before the port
    // closes.
    exchange.setReplyWait(800);  // the split reply's pause is 200 ms
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.write ? " write" : " read"));
        SimModule module;
        QStringList extra;
        if (*c.fault)
            extra << "--fault" << c.fault;
        ASSERT_TRUE(module.start("xa", extra)) << module.error().toStdString();
        exchange.port().setPortName(module.device());
        finished.clear();
        XaPageValues page;
        page.ModulePort = "20108";
        ASSERT_TRUE(c.write ? exchange.writeXaXc(page) : exchange.read(KindXA));
        waitFinished();
        // A reference into the exchange, so it is read here, before the next case starts another
        // command.
        const SerialOutcome& o = exchange.outcome();
        EXPECT_TRUE(o.portOpened);
        EXPECT_EQ(o.writeCommand, c.write);
        EXPECT_EQ(o.framesSent, 1);
        EXPECT_EQ(o.replies, c.replies);
        EXPECT_EQ(o.acks, c.acks);
        EXPECT_EQ(o.otherChunks.size(), c.otherChunks);
        // A reply with a wrong checksum is counted apart from otherChunks, which stays empty in
        // that case.
        EXPECT_EQ(o.badReplies, std::string(c.fault) == "bad-checksum" ? 1 : 0);
        EXPECT_EQ(o.complete(), c.complete);
    }
}

// A front end that does not need the whole wait ends the command once its answer is complete,
// and one that asks for a shorter wait gets it.
TEST_F(ExchangeTest, FinishWhenCompleteAndTheWaitAsAsked)
{
    startSim("xb");
    exchange.setFinishWhenComplete(true);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(exchange.read(KindXB));
    waitFinished();
    EXPECT_TRUE(exchange.outcome().complete());
    // Ending at least 500 ms before the default wait shows that the complete answer closed the
    // command, not the timer.
    EXPECT_LT(clock.elapsed(), ComReplyWaitMs - 500);

    SimModule silent;
    ASSERT_TRUE(silent.start("xb", {"--fault", "silent"})) << silent.error().toStdString();
    exchange.port().setPortName(silent.device());
    // Finishing on completion is still switched on, but a silent module never completes the
    // answer, so only this shorter wait can end the command.
    exchange.setReplyWait(300);
    clock.restart();
    ASSERT_TRUE(exchange.read(KindXB));
    waitFinished();
    EXPECT_FALSE(exchange.outcome().complete());
    // The 10 ms below the requested 300 leave room for a timer that fires slightly early.
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_LT(clock.elapsed(), ComReplyWaitMs - 500);
}

// Blocks built by the caller (on top of the module's own reply) go out as they are; the page
// built on the module's blocks refuses a list left without an item over a value it could show,
// and a reply of the wrong size.
TEST_F(ExchangeTest, WriteXbBlocksAsGivenAndPagesThatDoNotBuildRefused)
{
    startSim("xb");
    exchange.setFinishWhenComplete(true);
    // The blocks are filled with counting values from different starts, so shifted, swapped or
    // altered bytes would show in the hex.
    Bytes base(BaseBlockLen);
    Bytes port(PortBlockLen);
    for (std::size_t i = 0; i < base.size(); ++i)
        base[i] = static_cast<std::uint8_t>(0x40 + i);
    for (std::size_t i = 0; i < port.size(); ++i)
        port[i] = static_cast<std::uint8_t>(0x10 + i);
    ASSERT_TRUE(exchange.writeXbBlocks(base, port));
    waitFinished();
    EXPECT_TRUE(exchange.outcome().complete());
    const QStringList stream = streamLines();
    const int baseHex = static_cast<int>(stream.indexOf("[ Length : 70 ]")) + 1;
    const int portHex = static_cast<int>(stream.indexOf("[ Length : 66 ]")) + 1;
    // Zero would mean that the length line was not found, since indexOf() then gives -1.
    ASSERT_GT(baseHex, 0);
    ASSERT_GT(portHex, 0);
    auto hexOfFrame = [](const Bytes& frame) {
        return hexOf(QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size())));
    };
    // The port frame is compared in full. For the base frame only the header is checked, as the
    // log masks its password bytes and the full text could not match.
    EXPECT_EQ(stream.value(portHex),
              hexOfFrame(BuildXbPortFrame(std::span<const std::uint8_t, PortBlockLen>(port.data(), PortBlockLen))));
    EXPECT_EQ(stream.value(baseHex).left(6), "55 BE ");
    EXPECT_EQ(sim.state()["writes"].toInt(), 2);

    log.lines.clear();
    exchange.setReplyWait(300);
    XbPageValues page;
    page.Base.StaticIP = page.Base.SubnetMask = page.Base.GatewayIP = "10.0.0.1";
    page.Base.HTTPServerPort = page.Base.LocationURLPort = "80";
    page.Base.UserMAC = "FF FF FF FF FF FF";
    page.Port.WorkMode = 1;
    // No list item is selected. That is refused when the module's own block holds a value the list
    // could have shown, which the first case sets up.
    page.Port.FlowControl = NoItem;
    struct Case {
        const char* what;
        Bytes reply;
        QString errorLine;
    };
    Bytes showable = simBlocks();
    // The port block follows the base block in the reply, so its offsets start at BaseBlockLen.
    // The value written is the Hardware entry named in the case.
    showable[BaseBlockLen + layout::PortFlowControl] = FlowControlValues[1];
    const Case cases[] = {
        {"no flow control item over Hardware", showable, "Error (FlowControl)"},
        {"a reply of another size", Bytes(BaseBlockLen), "Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        // Nothing converted: refused before the port opens.
        EXPECT_FALSE(exchange.writeXb(page, c.reply));
        EXPECT_EQ(opLines(), QStringList{Red + c.errorLine});
        EXPECT_FALSE(exchange.outcome().converted);
        // The earlier command sent frames, so zero also shows that a refused write starts a new
        // outcome instead of keeping the last one.
        EXPECT_EQ(exchange.outcome().framesSent, 0);
    }
    // Still the two frames from writeXbBlocks(); the refused pages added none.
    EXPECT_EQ(sim.state()["writes"].toInt(), 2);
}

