// SPDX-License-Identifier: GPL-3.0-or-later
// Access to one serial port of the PC: the port list, opening with the fixed line settings of
// the configuration exchange, sending, and receiving in chunks. A chunk ends after 60 ms without
// a byte or at 4096 bytes, so a frame the module sends in one burst arrives as one chunk.
#pragma once

#include "SerialLog.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace p7 {

inline constexpr qint32 ComBaudRate = 9600;
inline constexpr int ComChunkGapMs = 60;
inline constexpr int ComChunkMax = 4096;

class ComPort : public QObject {
    Q_OBJECT
public:
    explicit ComPort(QObject* parent = nullptr);
    ~ComPort() override;

    // The system's serial ports by the names the user knows them by, in a stable order.
    static QStringList GetComList();

    // The port to open: a name from the list, or a path (a pty, /dev/serial/by-id/...) that is
    // opened as it stands.
    void setPortName(const QString& name) { name_ = name; }
    QString portName() const { return name_; }

    bool ComOpened() const { return opened_; }
    // Why the last open failed, as the system said it; empty after a success.
    QString lastOpenError() const { return openError_; }
    // The kind of that failure (NoError after a success): DeviceNotFoundError for a port that
    // does not exist, PermissionError for one this user may not open or that another program
    // holds (see lastOpenHeldElsewhere).
    QSerialPort::SerialPortError lastOpenErrorKind() const { return openErrorKind_; }
    // The last open failed although this user may read and write the device: another program
    // holds it (its lock file, or it is opened exclusively).
    bool lastOpenHeldElsewhere() const { return openHeldElsewhere_; }

    bool OpenComPort();
    void OpenCom();   // OpenComPort and its log line
    void CloseCom();  // always logs, open or not

    // Queues the bytes for sending. False when the port is not open or the array is empty.
    bool writeBytes(const QByteArray& bytes);

signals:
    void received(const QByteArray& chunk);
    void logLine(const p7::SerialLogLine& line);

private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void deliverPending();
    void closePort();

    QSerialPort port_;
    QTimer gap_;
    QByteArray pending_;
    QString name_;
    QString openError_;
    QSerialPort::SerialPortError openErrorKind_ = QSerialPort::NoError;
    bool openHeldElsewhere_ = false;
    bool opened_ = false;
};

}  // namespace p7
