// SPDX-License-Identifier: GPL-3.0-or-later
#include "SerialTab.h"

#include "SerialExchange.h"
#include "Unit_Comm.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace p7 {

SerialTab::SerialTab(SerialExchange* serial, QWidget* parent) : QWidget(parent), serial_(serial)
{
    setObjectName("rztbsht_Com");
    lblSelectCom_ = new QLabel(QString::fromUtf8("请选择串口"), this);
    lblSelectCom_->setObjectName("lbl_SelectCom");
    lblSelectCom_->setGeometry(14, 20, 140, 22);
    cbbSelectCom_ = new QComboBox(this);
    cbbSelectCom_->setObjectName("cbb_SelectCom");
    cbbSelectCom_->setGeometry(160, 20, 113, 22);
    // In the place of btn_Search on the network tab, so the two tabs look alike.
    btnComRead_ = new QPushButton(QString::fromUtf8("读取参数"), this);
    btnComRead_->setObjectName("btn_ComRead");
    btnComRead_->setGeometry(12, 188, 385, 35);
    connect(btnComRead_, &QPushButton::clicked, this, &SerialTab::btn_ComReadClick);
}

void SerialTab::btn_ComReadClick()
{
    if (!serial_)
        return;
    serial_->port().setPortName(selectedPort());
    serial_->read(model_);
}

void SerialTab::entered()
{
    refreshComList();
    if (cbbSelectCom_->currentIndex() < 0 && cbbSelectCom_->count() > 0)
        cbbSelectCom_->setCurrentIndex(0);
}

QStringList SerialTab::offeredPorts(const QString& current) const
{
    // A path that exists but is not in the system's list (a pty, a /dev/serial/by-id link)
    // stays offered.
    QStringList ports = ComPort::GetComList();
    for (const QString& extra : {current, preferredPort_})
        if (!extra.isEmpty() && !ports.contains(extra) && extra.startsWith('/') && QFileInfo::exists(extra))
            ports << extra;
    return ports;
}

void SerialTab::refreshComList()
{
    // The port remembered in the settings is kept selected.
    const QString current = cbbSelectCom_->currentIndex() >= 0 ? cbbSelectCom_->currentText()
                                                               : preferredPort_;
    const QStringList ports = offeredPorts(current);
    cbbSelectCom_->clear();
    cbbSelectCom_->addItems(ports);
    cbbSelectCom_->setCurrentIndex(ports.indexOf(current));
    listRead_ = true;
}

QString SerialTab::selectedPort() const
{
    if (listRead_)
        return cbbSelectCom_->currentText();
    // The list was never read: the remembered port, when the list would have offered it.
    return offeredPorts(preferredPort_).contains(preferredPort_) ? preferredPort_ : QString();
}

}  // namespace p7
