// SPDX-License-Identifier: GPL-3.0-or-later
// The line is a POSIX descriptor: a pty (posix_openpt), termios, read and write. Windows needs a
// virtual COM pair (com0com) opened with CreateFileW, SetCommState for 9600 8N1, and overlapped
// reads through a QWinEventNotifier in place of the socket notifiers.
#include "SerialSimLine.h"

#include "SerialFrames.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace p7sim {

namespace {

using namespace p7;

// How long the line may stay quiet in the middle of a frame before the bytes received so far are
// dropped.
constexpr int PartialFrameTimeoutMs = 1000;
constexpr int ReadRetryMs = 100;

// Raw 9600 8N1, no flow control, no echo: what the module's UART is.
bool makeRaw(int fd, QString& error)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        error = QString("tcgetattr: ") + std::strerror(errno);
        return false;
    }
    // Sets 8 data bits without parity and turns off line editing and character translation, which
    // could otherwise change a 0x0D inside a frame to 0x0A. It leaves stop bits and RTS/CTS alone,
    // so those are cleared below.
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CRTSCTS | CSTOPB);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        error = QString("tcsetattr: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

// Opens nothing yet; attach() does that. The module is held by reference and must outlive the
// line.
SerialSimLine::SerialSimLine(SerialSimModule& module, SerialFaults faults, int splitPauseMs,
                             QString stateFile)
    : module_(module), faults_(faults), splitPauseMs_(splitPauseMs), stateFile_(std::move(stateFile))
{
    // Each start() in onReadable() begins the count anew: pieces of a frame 900 ms apart are kept,
    // while a gap of more than 1000 ms drops the frame.
    partial_.setSingleShot(true);
    partial_.setInterval(PartialFrameTimeoutMs);
    connect(&partial_, &QTimer::timeout, this, [this] { module_.dropPartial(); });
}

SerialSimLine::~SerialSimLine()
{
    if (holdFd_ >= 0)
        ::close(holdFd_);
    if (fd_ >= 0)
        ::close(fd_);
}

bool SerialSimLine::attach(int fd, QString& devicePath, QString& error)
{
    // Stored before anything can fail, so that the destructor closes it after a failed attach()
    // too.
    fd_ = fd;
    // ptsname() returns null for a descriptor that is not a pty master, which is how the two cases
    // are told apart.
    if (const char* slave = ::ptsname(fd_)) {
        devicePath = QString::fromLocal8Bit(slave);
        holdFd_ = ::open(slave, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (holdFd_ < 0) {
            error = devicePath + ": " + std::strerror(errno);
            return false;
        }
        // The settings belong to the terminal, not to this descriptor, so the PC finds the slave
        // raw when it opens it by path.
        if (!makeRaw(holdFd_, error))
            return false;
    } else if (::isatty(fd_) && !makeRaw(fd_, error)) {
        return false;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    reader_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(reader_, &QSocketNotifier::activated, this, &SerialSimLine::onReadable);
    writer_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
    // A line with room for output reports itself writable all the time, so this notifier is on
    // only while out_ holds bytes.
    writer_->setEnabled(false);
    connect(writer_, &QSocketNotifier::activated, this, &SerialSimLine::flush);
    saveState();
    return true;
}

// Reads at most 512 bytes per call; if more are waiting, the notifier fires again. Answers go
// through send() and queue() to flush().
void SerialSimLine::onReadable()
{
    std::uint8_t buffer[512];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got <= 0) {
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // Hung up or failed: look again a little later instead of spinning on it.
        reader_->setEnabled(false);
        // With this as the context, the timer does nothing if the line is destroyed before it
        // fires.
        QTimer::singleShot(ReadRetryMs, this, [this] { reader_->setEnabled(true); });
        return;
    }
    const ByteView bytes(buffer, static_cast<std::size_t>(got));
    // The bytes are counted but never reach feed(), so no frame is recognised and no parameter
    // changes.
    if (faults_.silent) {
        module_.ignore(bytes.size());
        saveState();
        return;
    }
    for (Bytes& answer : module_.feed(bytes))
        send(std::move(answer));
    if (module_.hasPartial())
        partial_.start();
    else
        partial_.stop();
    saveState();
}

// Tells the kind of answer by its length alone. Doubling comes before splitting, so with both
// faults on, the two acknowledgement bytes go out one before and one after the pause.
void SerialSimLine::send(Bytes answer)
{
    if (answer.size() == SerAckLen && faults_.doubleAck)
        answer.push_back(answer.front());
    // The byte wraps from 255 to 0, so the result differs from the right value in every case.
    if (answer.size() == XaReplyLen && faults_.badChecksum)
        ++answer.back();
    if (faults_.split && answer.size() > 1) {
        // Rounds down: 5 bytes are sent as 2 and 3. A single byte is not split.
        const auto half = static_cast<std::ptrdiff_t>(answer.size() / 2);
        queue(Bytes(answer.begin(), answer.begin() + half));
        Bytes rest(answer.begin() + half, answer.end());
        QTimer::singleShot(splitPauseMs_, Qt::PreciseTimer, this, [this, rest] { queue(rest); });
        return;
    }
    queue(answer);
}

void SerialSimLine::queue(const Bytes& bytes)
{
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    flush();
}

// Called by queue() for new bytes and by writer_ when the line has room again.
void SerialSimLine::flush()
{
    while (!out_.empty()) {
        const ssize_t put = ::write(fd_, out_.data(), out_.size());
        if (put < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN)
                out_.clear();  // the line is gone; a module does not buffer forever
            break;
        }
        // write() may take only part: if 25 of 40 bytes went out, the other 15 stay at the front
        // for the next round.
        out_.erase(out_.begin(), out_.begin() + put);
    }
    writer_->setEnabled(!out_.empty());
}

void SerialSimLine::saveState()
{
    if (stateFile_.isEmpty())
        return;
    // QSaveFile writes to a temporary file that replaces the old one in commit(), so a reader does
    // not see a half-written state.
    QSaveFile file(stateFile_);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(module_.state()).toJson());
    file.commit();
}

bool IsOpenDescriptor(int fd)
{
    // F_GETFD changes nothing and fails for a number that is not open.
    return fd >= 0 && ::fcntl(fd, F_GETFD) >= 0;
}

int OpenSerialDevice(const QString& path, QString& error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        error = path + ": " + std::strerror(errno);
    return fd;
}

int OpenPtyMaster(QString& error)
{
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave can be opened in attach() only after grantpt() and unlockpt(). The error text is
    // built before close(), which may change errno.
    if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
        error = QString("cannot create a pty: ") + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// baudRate is not checked here; a rate that does not convert shows up later in EncodeXaBody() or
// in the module's valid().
SerialStartValues DefaultSerialStartValues(const std::string& baudRate)
{
    SerialStartValues v;
    v.xa.ModulePort = "20108";
    v.xa.Checks[2] = v.xa.Checks[7] = true;  // RS485, RFC2217
    XbPageValues& xb = v.xb;
    xb.Base.StaticIP = "192.168.0.7";
    xb.Base.SubnetMask = "255.255.255.0";
    xb.Base.GatewayIP = "192.168.0.1";
    xb.Base.HTTPServerPort = "80";
    xb.Base.LocationURLPort = "49152";
    xb.Base.ModName = "p7sim-XB";
    xb.Base.Username = "admin";
    xb.Base.Password = "p7sim";
    xb.Base.UserMAC = "FF FF FF FF FF FF";
    xb.Port.WorkMode = 1;  // TCP Client
    if (!baudRate.empty()) {
        v.xa.BaudRate = baudRate;
        xb.Port.BaudRate = baudRate;
    }
    return v;
}

}  // namespace p7sim
