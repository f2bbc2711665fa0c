// "p7sim serial": one XA, XB or XC module on a serial line. The line is a descriptor it is given
// (one end of a pty pair), a device path (a real serial port, a pty), or a pty it creates; it
// prints the device the PC should open, then answers until it is stopped.
#include "SerialSimModule.h"
#include "SimMode.h"

#include "SerialFrames.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace p7sim {

namespace {

using namespace p7;

constexpr int PartialFrameTimeoutMs = 1000;
constexpr int ReadRetryMs = 100;
constexpr int DefaultSplitPauseMs = 200;

struct Faults {
    bool badChecksum = false;  // XA/XC replies carry a wrong checksum (XB replies have none)
    bool split = false;        // every reply is sent in two parts with a pause between
    bool doubleAck = false;    // every acknowledgement is sent twice at once
    bool silent = false;       // nothing is answered or applied
};

// Raw 9600 8N1, no flow control, no echo: what the module's UART is.
bool makeRaw(int fd, QString& error)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        error = QString("tcgetattr: ") + std::strerror(errno);
        return false;
    }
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

class SerialSimLine : public QObject {
public:
    SerialSimLine(SerialSimModule& module, Faults faults, int splitPauseMs, QString stateFile)
        : module_(module), faults_(faults), splitPauseMs_(splitPauseMs),
          stateFile_(std::move(stateFile))
    {
        partial_.setSingleShot(true);
        partial_.setInterval(PartialFrameTimeoutMs);
        connect(&partial_, &QTimer::timeout, this, [this] { module_.dropPartial(); });
    }

    ~SerialSimLine() override
    {
        if (holdFd_ >= 0)
            ::close(holdFd_);
        if (fd_ >= 0)
            ::close(fd_);
    }

    // Takes over a descriptor. When it is a pty master the sim also holds the slave open, raw:
    // the PC opens and closes it for every command, and a master whose slave is closed reads
    // as hung up.
    bool attach(int fd, QString& devicePath, QString& error)
    {
        fd_ = fd;
        if (const char* slave = ::ptsname(fd_)) {
            devicePath = QString::fromLocal8Bit(slave);
            holdFd_ = ::open(slave, O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (holdFd_ < 0) {
                error = devicePath + ": " + std::strerror(errno);
                return false;
            }
            if (!makeRaw(holdFd_, error))
                return false;
        } else if (::isatty(fd_) && !makeRaw(fd_, error)) {
            return false;
        }
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        reader_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(reader_, &QSocketNotifier::activated, this, &SerialSimLine::onReadable);
        writer_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
        writer_->setEnabled(false);
        connect(writer_, &QSocketNotifier::activated, this, &SerialSimLine::flush);
        saveState();
        return true;
    }

private:
    void onReadable()
    {
        std::uint8_t buffer[512];
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0) {
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            // Hung up or failed: look again a little later instead of spinning on it.
            reader_->setEnabled(false);
            QTimer::singleShot(ReadRetryMs, this, [this] { reader_->setEnabled(true); });
            return;
        }
        const ByteView bytes(buffer, static_cast<std::size_t>(got));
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

    void send(Bytes answer)
    {
        if (answer.size() == SerAckLen && faults_.doubleAck)
            answer.push_back(answer.front());
        if (answer.size() == XaReplyLen && faults_.badChecksum)
            ++answer.back();
        if (faults_.split && answer.size() > 1) {
            const auto half = static_cast<std::ptrdiff_t>(answer.size() / 2);
            queue(Bytes(answer.begin(), answer.begin() + half));
            Bytes rest(answer.begin() + half, answer.end());
            QTimer::singleShot(splitPauseMs_, Qt::PreciseTimer, this,
                               [this, rest] { queue(rest); });
            return;
        }
        queue(answer);
    }

    void queue(const Bytes& bytes)
    {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        flush();
    }

    void flush()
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
            out_.erase(out_.begin(), out_.begin() + put);
        }
        writer_->setEnabled(!out_.empty());
    }

    void saveState()
    {
        if (stateFile_.isEmpty())
            return;
        QSaveFile file(stateFile_);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QJsonDocument(module_.state()).toJson());
        file.commit();
    }

    SerialSimModule& module_;
    Faults faults_;
    int splitPauseMs_;
    QString stateFile_;
    int fd_ = -1;
    int holdFd_ = -1;
    QSocketNotifier* reader_ = nullptr;
    QSocketNotifier* writer_ = nullptr;
    Bytes out_;
    QTimer partial_;
};

int openLine(const QCommandLineParser& parser, QString& error)
{
    if (parser.isSet("fd")) {
        bool ok = false;
        const int fd = parser.value("fd").toInt(&ok);
        if (!ok || fd < 0 || ::fcntl(fd, F_GETFD) < 0) {
            error = "--fd " + parser.value("fd") + ": not an open descriptor";
            return -1;
        }
        return fd;
    }
    if (parser.isSet("device")) {
        const QByteArray path = parser.value("device").toLocal8Bit();
        const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            error = parser.value("device") + ": " + std::strerror(errno);
        return fd;
    }
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
        error = QString("cannot create a pty: ") + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

int runSerial(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Plays one XA, XB or XC module in configuration mode on a serial line. Prints the device "
        "the PC should open, then answers read requests and applies write frames until stopped.");
    parser.addHelpOption();
    parser.addOptions({
        {"model", "xa, xb or xc (default xb).", "model", "xb"},
        {"fd", "Use this inherited descriptor, e.g. the master of a pty pair.", "n"},
        {"device", "Use this serial device (a real port or a pty).", "path"},
        {"pty", "Create a pty pair and play the module on its master (the default)."},
        {"baud", "The module's baud rate setting at start.", "rate"},
        {"fault", "bad-checksum, split, double-ack or silent; repeat or join with commas.",
         "fault"},
        {"split-pause", "Pause inside a split reply in ms (default 200).", "ms"},
        {"state", "Write the module's state as JSON to this file after every change.", "file"},
    });
    parser.process(args);

    const QString model = parser.value("model").toLower();
    const DevKind kind = model == "xa" ? KindXA : model == "xc" ? KindXC : KindXB;
    if (model != "xa" && model != "xb" && model != "xc") {
        err << "p7sim serial: unknown model \"" << model << "\"\n";
        return 1;
    }
    Faults faults;
    for (const QString& list : parser.values("fault"))
        for (const QString& name : list.split(',', Qt::SkipEmptyParts)) {
            if (name == "bad-checksum")
                faults.badChecksum = true;
            else if (name == "split")
                faults.split = true;
            else if (name == "double-ack")
                faults.doubleAck = true;
            else if (name == "silent")
                faults.silent = true;
            else {
                err << "p7sim serial: unknown fault \"" << name << "\"\n";
                return 1;
            }
        }
    bool ok = true;
    const int splitPause =
        parser.isSet("split-pause") ? parser.value("split-pause").toInt(&ok) : DefaultSplitPauseMs;
    if (!ok || splitPause < 0) {
        err << "p7sim serial: bad --split-pause\n";
        return 1;
    }

    // The XA factory values, and an XB module with a name, a login and a static address.
    XaPageValues xaPage;
    xaPage.ModulePort = "20108";
    xaPage.Checks[2] = xaPage.Checks[7] = true;  // RS485, RFC2217
    XbPageValues xbPage;
    xbPage.Base.StaticIP = "192.168.0.7";
    xbPage.Base.SubnetMask = "255.255.255.0";
    xbPage.Base.GatewayIP = "192.168.0.1";
    xbPage.Base.HTTPServerPort = "80";
    xbPage.Base.LocationURLPort = "49152";
    xbPage.Base.ModName = "p7sim-XB";
    xbPage.Base.Username = "admin";
    xbPage.Base.Password = "p7sim";
    xbPage.Base.UserMAC = "FF FF FF FF FF FF";
    xbPage.Port.WorkMode = 1;  // TCP Client
    if (parser.isSet("baud")) {
        xaPage.BaudRate = parser.value("baud").toStdString();
        xbPage.Port.BaudRate = xaPage.BaudRate;
    }
    const auto body = EncodeXaBody(xaPage);
    SerialSimModule module(kind, body.value_or(XaBody{}), xbPage);
    if (!body || !module.valid()) {
        err << "p7sim serial: the start values do not convert (--baud " << parser.value("baud")
            << ")\n";
        return 1;
    }

    QString error;
    const int fd = openLine(parser, error);
    if (fd < 0) {
        err << "p7sim serial: " << error << "\n";
        return 1;
    }
    SerialSimLine line(module, faults, splitPause, parser.value("state"));
    QString devicePath = parser.value("device");
    if (!line.attach(fd, devicePath, error)) {
        err << "p7sim serial: " << error << "\n";
        return 1;
    }
    out << devicePath << Qt::endl;
    return QCoreApplication::exec();
}

const bool registered = registerSimMode(
    {"serial", "one XA, XB or XC module on a serial line (a pty or a device)", &runSerial});

}  // namespace

}  // namespace p7sim
