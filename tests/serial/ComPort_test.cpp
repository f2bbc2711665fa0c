// SPDX-License-Identifier: GPL-3.0-or-later
// Port access: opening by path, the open failure with the system's reason, and the chunks a
// receive is cut into (60 ms of silence or 4096 bytes).
#include "PtyFixture.h"
#include "Unit_Comm.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace p7;
using p7test::PtyPair;

namespace {

// Writes to the master of a pty as a module would, without blocking the event loop.
class MasterWriter : public QObject {
public:
    explicit MasterWriter(int fd) : fd_(fd), notifier_(fd, QSocketNotifier::Write)
    {
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        notifier_.setEnabled(false);
        connect(&notifier_, &QSocketNotifier::activated, this, &MasterWriter::flush);
    }
    void write(const QByteArray& bytes)
    {
        out_ += bytes;
        flush();
    }
    void writeLater(int ms, const QByteArray& bytes)
    {
        QTimer::singleShot(ms, Qt::PreciseTimer, this, [this, bytes] { write(bytes); });
    }

private:
    void flush()
    {
        while (!out_.isEmpty()) {
            const ssize_t put = ::write(fd_, out_.constData(), static_cast<size_t>(out_.size()));
            if (put <= 0)
                break;
            out_.remove(0, put);
        }
        notifier_.setEnabled(!out_.isEmpty());
    }
    int fd_;
    QSocketNotifier notifier_;
    QByteArray out_;
};

QByteArray master_read(int fd)
{
    char buffer[256];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    return got > 0 ? QByteArray(buffer, got) : QByteArray();
}

class ComPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        port.setPortName(pty.slavePath());
        QObject::connect(&port, &ComPort::logLine,
                         [this](const SerialLogLine& line) { lines.push_back(line); });
    }
    // Chunks received until none has come for a while.
    QList<QByteArray> chunksAfter(QSignalSpy& spy, int expected)
    {
        while (spy.size() < expected && spy.wait(3000)) {
        }
        spy.wait(300);  // nothing more may follow
        QList<QByteArray> chunks;
        for (const QList<QVariant>& args : spy)
            chunks << args.at(0).toByteArray();
        return chunks;
    }

    PtyPair pty;
    ComPort port;
    std::vector<SerialLogLine> lines;
};

}  // namespace

TEST_F(ComPortTest, OpensAPathAsItStandsAndSendsAndCloses)
{
    port.OpenCom();
    ASSERT_TRUE(port.ComOpened()) << port.lastOpenError().toStdString();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (SerialLogLine{LogTarget::Operation, LogColour::Green, {"lang_ComIsOpen"}, {}}));

    EXPECT_TRUE(port.writeBytes(QByteArray("\x55\xBD", 2)));
    EXPECT_FALSE(port.writeBytes({}));
    QSignalSpy nothing(&port, &ComPort::received);
    nothing.wait(200);  // let the writer run
    EXPECT_EQ(master_read(pty.master()), QByteArray("\x55\xBD", 2));

    port.CloseCom();
    EXPECT_FALSE(port.ComOpened());
    EXPECT_FALSE(port.writeBytes("x"));
    port.CloseCom();  // closing a closed port still logs
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].keys, QStringList{"lang_ComIsClose"});
    EXPECT_EQ(lines[2].keys, QStringList{"lang_ComIsClose"});
    EXPECT_EQ(lines[2].colour, LogColour::Green);
}

TEST_F(ComPortTest, OpenFailuresKeepTheRedLineAndGiveTheReason)
{
    port.setPortName("/dev/p7-no-such-port");
    port.OpenCom();
    EXPECT_FALSE(port.ComOpened());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].keys, QStringList{"lang_ComIsNo"});
    EXPECT_EQ(lines[0].colour, LogColour::Red);
    EXPECT_TRUE(lines[0].text.contains("/dev/p7-no-such-port")) << lines[0].text.toStdString();
    EXPECT_FALSE(port.lastOpenError().isEmpty());
    // A port that does not exist is told apart from one that is held.
    EXPECT_EQ(port.lastOpenErrorKind(), QSerialPort::DeviceNotFoundError);
    EXPECT_FALSE(port.lastOpenHeldElsewhere());

    // A port that another program holds.
    ComPort holder;
    holder.setPortName(pty.slavePath());
    ASSERT_TRUE(holder.OpenComPort());
    port.setPortName(pty.slavePath());
    EXPECT_FALSE(port.OpenComPort());
    EXPECT_FALSE(port.ComOpened());
    EXPECT_FALSE(port.lastOpenError().isEmpty());
    EXPECT_EQ(port.lastOpenErrorKind(), QSerialPort::PermissionError);
    EXPECT_TRUE(port.lastOpenHeldElsewhere());

    // No name at all: refused, with nothing the system could say.
    port.setPortName({});
    EXPECT_FALSE(port.OpenComPort());
    EXPECT_TRUE(port.lastOpenError().isEmpty());
}

TEST_F(ComPortTest, ChunksEndAfterSilenceOrAtTheLimit)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, QByteArray>> writes;  // (delay in ms, bytes)
        std::vector<int> chunkSizes;
    };
    const QByteArray reply(137, '\x11');
    const Case cases[] = {
        {"a burst is one chunk", {{0, reply}}, {137}},
        {"bytes 20 ms apart join", {{0, "K"}, {20, "K"}}, {2}},
        {"a pause of 200 ms splits", {{0, reply.left(16)}, {200, reply.mid(16, 16)}}, {16, 16}},
        {"4096 bytes at most", {{0, QByteArray(5000, '\0')}}, {4096, 904}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(port.OpenComPort());
        MasterWriter writer(pty.master());
        QSignalSpy spy(&port, &ComPort::received);
        int at = 0;
        for (const auto& [delay, bytes] : c.writes)
            writer.writeLater(at += delay, bytes);
        const QList<QByteArray> chunks = chunksAfter(spy, static_cast<int>(c.chunkSizes.size()));
        std::vector<int> sizes;
        QByteArray joined;
        for (const QByteArray& chunk : chunks) {
            sizes.push_back(static_cast<int>(chunk.size()));
            joined += chunk;
        }
        EXPECT_EQ(sizes, c.chunkSizes);
        QByteArray sent;
        for (const auto& w : c.writes)
            sent += w.second;
        EXPECT_EQ(joined, sent);  // nothing lost, nothing reordered
        port.CloseCom();
    }
}
