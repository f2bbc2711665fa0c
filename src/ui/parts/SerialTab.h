// SPDX-License-Identifier: GPL-3.0-or-later
// The serial tab of the main window (rztbsht_Com): the port list (cbb_SelectCom), the model of
// the serial read and the read button (btn_ComRead), which runs the read of the serial exchange.
#pragma once

#include "Unit_Public.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace p7 {

class SerialExchange;

class SerialTab : public QWidget {
    Q_OBJECT
public:
    // serial may be null: the read then does nothing.
    explicit SerialTab(SerialExchange* serial, QWidget* parent = nullptr);

    // The model the read asks for (XA and XC share the request). The settings choose it; nothing
    // on the tab shows it.
    DevKind model() const { return model_; }
    void setModel(DevKind model) { model_ = model; }

    // The port the settings remember: chosen when the list is first read, if it offers it.
    void setPreferredPort(const QString& port) { preferredPort_ = port; }
    // The port of cbb_SelectCom, also before its list was first read.
    QString selectedPort() const;

    // The tab was chosen: the list is read again (as its drop-down does) and its first port
    // chosen when none is (as its close-up does).
    void entered();

public slots:
    void btn_ComReadClick();

private:
    void refreshComList();
    QStringList offeredPorts(const QString& current) const;

    SerialExchange* serial_;
    DevKind model_ = KindXB;
    QString preferredPort_;
    bool listRead_ = false;
    QLabel* lblSelectCom_;
    QComboBox* cbbSelectCom_;
    QPushButton* btnComRead_;
};

}  // namespace p7
