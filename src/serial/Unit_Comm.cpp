// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit_Comm.h"

#include "PortAccess.h"
#include "SerialLogging.h"

#include <QSerialPortInfo>

#include <algorithm>

namespace p7 {

Q_LOGGING_CATEGORY(lcSerial, "p7.serial", QtInfoMsg)

namespace {

// "ttyS10" after "ttyS2": names compare by their text, then by the number they end in.
bool portNameLess(const QString& a, const QString& b)
{
    auto split = [](const QString& name) {
        qsizetype digits = name.size();
        while (digits > 0 && name[digits - 1].isDigit())
            --digits;
        return std::pair(name.left(digits), name.mid(digits));
    };
    const auto [textA, numberA] = split(a);
    const auto [textB, numberB] = split(b);
    if (textA != textB)
        return textA < textB;
    if (numberA.size() != numberB.size())
        return numberA.size() < numberB.size();
    return numberA < numberB;
}

}  // namespace

ComPort::ComPort(QObject* parent) : QObject(parent)
{
    gap_.setSingleShot(true);
    gap_.setTimerType(Qt::PreciseTimer);
    gap_.setInterval(ComChunkGapMs);
    connect(&gap_, &QTimer::timeout, this, &ComPort::deliverPending);
    connect(&port_, &QSerialPort::readyRead, this, &ComPort::onReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &ComPort::onError);
}

ComPort::~ComPort() = default;

QStringList ComPort::GetComList()
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    std::sort(names.begin(), names.end(), portNameLess);
    names.removeDuplicates();
    return names;
}

bool ComPort::OpenComPort()
{
    openError_.clear();
    openErrorKind_ = QSerialPort::NoError;
    openHeldElsewhere_ = false;
    if (name_.isEmpty()) {
        openErrorKind_ = QSerialPort::DeviceNotFoundError;
        return false;
    }
    closePort();
    port_.setPortName(name_);
    port_.setBaudRate(ComBaudRate);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite)) {
        openError_ = port_.errorString();
        openErrorKind_ = port_.error();
        if (port_.error() == QSerialPort::PermissionError) {
            const PortRefusal why = ExplainPortRefusal(port_.portName());
            openHeldElsewhere_ = why.heldElsewhere;
            if (!why.group.isEmpty())
                openError_ += "; the port belongs to group " + why.group;
        }
        qCDebug(lcSerial) << "cannot open" << name_ << "-" << openError_;
        port_.clearError();
        opened_ = false;
        return false;
    }
    // A pty or some USB adapters have no modem lines: that is not an error.
    port_.setDataTerminalReady(true);
    port_.setRequestToSend(true);
    port_.clearError();
    // Bytes that reached the driver while the port was closed belong to no command.
    port_.clear();
    opened_ = true;
    return true;
}

void ComPort::OpenCom()
{
    if (OpenComPort()) {
        emit logLine({LogTarget::Operation, LogColour::Green, {"lang_ComIsOpen"}, {}});
        return;
    }
    QString reason;
    if (!openError_.isEmpty())
        reason = " (" + name_ + ": " + openError_ + ")";
    emit logLine({LogTarget::Operation, LogColour::Red, {"lang_ComIsNo"}, reason});
}

void ComPort::CloseCom()
{
    closePort();
    opened_ = false;
    emit logLine({LogTarget::Operation, LogColour::Green, {"lang_ComIsClose"}, {}});
}

bool ComPort::writeBytes(const QByteArray& bytes)
{
    if (!opened_ || !port_.isOpen() || bytes.isEmpty())
        return false;
    return port_.write(bytes) == bytes.size();
}

void ComPort::onReadyRead()
{
    pending_ += port_.readAll();
    while (pending_.size() >= ComChunkMax) {
        const QByteArray chunk = pending_.left(ComChunkMax);
        pending_.remove(0, ComChunkMax);
        emit received(chunk);
    }
    if (pending_.isEmpty())
        gap_.stop();
    else
        gap_.start();  // restarts: the chunk ends 60 ms after its last byte
}

void ComPort::onError(QSerialPort::SerialPortError error)
{
    // The device went away (a USB adapter pulled out): stop reading, keep what came.
    if (error == QSerialPort::ResourceError && port_.isOpen()) {
        closePort();
        opened_ = false;
    }
}

void ComPort::deliverPending()
{
    gap_.stop();
    if (pending_.isEmpty())
        return;
    const QByteArray chunk = pending_;
    pending_.clear();
    emit received(chunk);
}

void ComPort::closePort()
{
    if (port_.isOpen())
        pending_ += port_.readAll();
    // What arrived while the port was open is delivered, even when its 60 ms are not over.
    deliverPending();
    port_.close();
}

}  // namespace p7
