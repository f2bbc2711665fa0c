// SPDX-License-Identifier: GPL-3.0-or-later
// The base group of the XB page (grp_BaseSave) and of the XC page (grp_BaseSaveXC): address,
// login, name, device ID and MAC. XB keeps the UPnP port, the user MAC and its unused ID type
// hidden; XC shows them all.
#pragma once

#include "PageFields.h"
#include "PageValues.h"
#include "Unit_Public.h"

#include <QGroupBox>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace p7 {

class BaseGroup : public QGroupBox {
    Q_OBJECT

public:
    BaseGroup(DevKind kind, QWidget* parent);

    BasePageValues read(PageReader& reader) const;
    void fill(const BasePageValues& values);

    int addrTypeIndex() const;
    // Index 0 (DHCP): the three static address fields off, their labels silver; index 1
    // (static): on. Any other index: nothing.
    void SetStaticFieldsEnabled(int index);

    QLineEdit* idTypeEdit() const { return idType_; }
    // The label that names a field of this group; null for a field it does not have.
    QLabel* labelOf(PageField field) const;
    // The grid of the shown fields, which the XB page extends by its option boxes.
    QGridLayout* grid() const { return grid_; }

private:
    void cbb_AddrTypeChange(int index);

    DevKind kind_;
    QGridLayout* grid_;
    QComboBox* addrType_;
    QLineEdit* staticIP_;
    QLineEdit* subnetMask_;
    QLineEdit* gatewayIP_;
    QLineEdit* httpPort_;
    QLineEdit* upnpPort_;
    QLineEdit* modName_;
    QLineEdit* username_;
    QLineEdit* password_;
    QLineEdit* id3_;
    QLineEdit* idType_;
    QLineEdit* userMAC_;
    QLabel* addrTypeLabel_;
    QLabel* staticIPLabel_;
    QLabel* subnetMaskLabel_;
    QLabel* gatewayIPLabel_;
    QLabel* httpPortLabel_;
    QLabel* upnpPortLabel_;
    QLabel* modNameLabel_;
    QLabel* usernameLabel_;
    QLabel* passwordLabel_;
    QLabel* id3Label_;
    QLabel* idTypeLabel_;
    QLabel* userMACLabel_;
};

}  // namespace p7
