// SPDX-License-Identifier: GPL-3.0-or-later
// The port group of the XB page (grp_ComParam, controls ending in 0) and of the XC page
// (grp_ComParamXC, ending in 0XC). XB shows the serial format, work mode, ports and target
// address and keeps the rest hidden; XC also shows flow control, Modbus TCP, baud-rate sync and
// the packing fields, and hides the TCP server count and style.
#pragma once

#include "PageFields.h"
#include "PageValues.h"
#include "Unit_Public.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace p7 {

class PortGroup : public QGroupBox {
    Q_OBJECT

public:
    PortGroup(DevKind kind, QWidget* parent);

    PortPageValues read(PageReader& reader) const;
    void fill(const PortPageValues& values);

    // What a read leaves alone for values it does not know.
    int flowControlIndex() const;
    bool baudSyncTicked() const;

    // The first step of showing a port record: the lists and the edit the work mode switches.
    void enableModeFields();
    // Modbus TCP for TCP Client and Server, the server count and style for TCP Server, the target
    // address except for UDP Server and TCP Server; labels silver when off.
    void UpdatePortModeControls();

    QLabel* labelOf(PageField field) const;

private:
    void cbb_WorkModeChange();

    QComboBox* baudRate_;
    QComboBox* parity_;
    QComboBox* dataBits_;
    QComboBox* stopBits_;
    QComboBox* flowControl_;
    QComboBox* workMode_;
    QLineEdit* localPort_;
    QLineEdit* remotePort_;
    QLineEdit* remoteIP_;
    QComboBox* modbus_;
    QCheckBox* baudSync_;
    QLineEdit* packLen_;
    QLineEdit* packTime_;
    QComboBox* tcpSvrCount_;
    QComboBox* tcpStyle_;
    QLabel* baudRateLabel_;
    QLabel* formatLabel_;
    QLabel* flowControlLabel_;
    QLabel* workModeLabel_;
    QLabel* localPortLabel_;
    QLabel* remotePortLabel_;
    QLabel* remoteIPLabel_;
    QLabel* modbusLabel_;
    QLabel* packLenLabel_;
    QLabel* packTimeLabel_;
    QLabel* tcpSvrCountLabel_;
    QLabel* tcpStyleLabel_;
};

}  // namespace p7
