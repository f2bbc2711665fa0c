// SPDX-License-Identifier: GPL-3.0-or-later
// "p7sim serial" playing one module on a pty of its own, for a picture of a page read over the
// serial line. It prints the pty the PC opens; it ends with this object, and with this program
// even when that is killed.
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

namespace pictures {

class SerialModuleProcess : public QObject {
    Q_OBJECT
public:
    SerialModuleProcess(QString simProgram, QString model, QObject* parent = nullptr);
    ~SerialModuleProcess() override;

    void start();
    // The pty to open; empty until the module runs.
    QString device() const { return device_; }
    // Why it could not start, or why it ended; empty while all is well.
    QString error() const { return error_; }

private:
    void readDevice();

    QString program_;
    QString model_;
    QProcess process_;
    QByteArray out_;
    QString device_;
    QString error_;
};

}  // namespace pictures
