// SPDX-License-Identifier: GPL-3.0-or-later
// The XA page (rztbsht_XA): general settings (grp_Param), extended settings (grp_Special) and the
// network and serial save buttons. It maps its controls to and from XaPageValues; the body's
// bytes are the protocol core's (EncodeXaBody, DecodeXaBody).
#pragma once

#include "XaBody.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace p7 {

class XaPage : public QWidget {
    Q_OBJECT

public:
    explicit XaPage(QWidget* parent = nullptr);

    XaPageValues values() const;
    void setValues(const XaPageValues& values);
    // A body read over the serial line, shown field by field in the order the module's settings
    // are listed, with the destination fields first enabled and at the end following the mode.
    void showBody(const XaPageValues& body);

    // Work modes with a destination ("UDP Mode", "TCP Client") enable the destination address and
    // port with their labels; the others disable them.
    void SetDestFieldsEnabled(int index);

    // The caption of a field's label as the page shows it now.
    QString fieldCaption(XaField field) const;

    QPushButton* netSaveButton() const { return netSave_; }
    QPushButton* serialSaveButton() const { return serialSave_; }

private:
    void cbb_ModuleWorkChange(int index);
    void setChecks(const XaChecks& checks);

    QComboBox* moduleWork_;
    QLineEdit* moduleIP_;
    QLineEdit* mask_;
    QLineEdit* gateway_;
    QComboBox* baudRate_;
    QComboBox* parity_;
    QComboBox* dataBits_;
    QComboBox* stopBits_;
    QLineEdit* modulePort_;
    QLineEdit* deIP_;
    QLineEdit* dePort_;
    QLineEdit* id_;
    std::array<QCheckBox*, 8> checks_;
    QLabel* deIPLabel_;
    QLabel* dePortLabel_;
    QPushButton* netSave_;
    QPushButton* serialSave_;
};

}  // namespace p7
