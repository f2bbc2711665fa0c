// SPDX-License-Identifier: GPL-3.0-or-later
// The line side of a simulated serial module: a descriptor (one end of a pty pair, a device)
// whose bytes go to a SerialSimModule and whose answers go back, with faults on request.
// "p7sim serial" and "p7sim demo" run it.
#pragma once

#include "SerialSimModule.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

namespace p7sim {

struct SerialFaults {
    bool badChecksum = false;  // XA/XC replies carry a wrong checksum (XB replies have none)
    bool split = false;        // every reply is sent in two parts with a pause between
    bool doubleAck = false;    // every acknowledgement is sent twice at once
    bool silent = false;       // nothing is answered or applied
};

inline constexpr int DefaultSplitPauseMs = 200;

class SerialSimLine : public QObject {
public:
    SerialSimLine(SerialSimModule& module, SerialFaults faults, int splitPauseMs, QString stateFile);
    ~SerialSimLine() override;

    // Takes over a descriptor. When it is a pty master the sim also holds the slave open, raw:
    // the PC opens and closes it for every command, and a master whose slave is closed reads
    // as hung up. devicePath becomes the slave's path.
    bool attach(int fd, QString& devicePath, QString& error);

private:
    void onReadable();
    void send(p7::Bytes answer);
    void queue(const p7::Bytes& bytes);
    void flush();
    void saveState();

    SerialSimModule& module_;
    SerialFaults faults_;
    int splitPauseMs_;
    QString stateFile_;
    int fd_ = -1;
    int holdFd_ = -1;
    QSocketNotifier* reader_ = nullptr;
    QSocketNotifier* writer_ = nullptr;
    p7::Bytes out_;
    QTimer partial_;
};

// A new pty pair's master, or -1 with the reason.
int OpenPtyMaster(QString& error);
// A serial device (a real port, a pty) opened for reading and writing, or -1 with the reason.
int OpenSerialDevice(const QString& path, QString& error);
// Whether fd is an open descriptor of this process (one inherited from the parent).
bool IsOpenDescriptor(int fd);

// The module's values at start: the XA factory values, and an XB module with a name, a login
// and a static address. baudRate: the baud rate setting, empty for the factory one.
struct SerialStartValues {
    p7::XaPageValues xa;
    p7::XbPageValues xb;
};
SerialStartValues DefaultSerialStartValues(const std::string& baudRate);

}  // namespace p7sim
