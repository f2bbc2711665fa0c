// SPDX-License-Identifier: GPL-3.0-or-later
#include "PortGroup.h"

#include "BaudRateList.h"
#include "ProgramStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <initializer_list>
#include <vector>

namespace p7 {

namespace {

// Builds the group of serial and network controls in two variants and moves their contents to and
// from PortPageValues. The constructor makes the full set of controls for both variants and then
// places or hides them, so read and fill need no branch on the variant: fill puts a record into
// the controls and read collects it again, hidden and disabled ones included. The work mode list
// decides which fields are enabled; a change of it leads through cbb_WorkModeChange to
// UpdatePortModeControls.
constexpr int PortChars = 5;
// Counted in GBK bytes, not characters: 30 ASCII characters fit, but only 15 Chinese characters of
// two bytes each.
constexpr int RemoteAddrBytes = 30;
constexpr int PackLenChars = 4;
constexpr int PackTimeChars = 3;
// Zero-based, so the twelfth item. The XB and XC lists share this index, so an item inserted
// before it in either list means changing it.
constexpr int DesignBaudItem = 11;

}  // namespace

PortGroup::PortGroup(DevKind kind, QWidget* parent) : QGroupBox(parent)
{
    const bool xc = kind == KindXC;
    const QString suffix = xc ? QStringLiteral("0XC") : QStringLiteral("0");
    // One stem serves both variants: "cbb_P" becomes cbb_P0 for XB and cbb_P0XC for XC. Captions
    // are looked up by the full name, so it has to match the caption tables.
    auto name = [&](const char* stem) { return QString::fromLatin1(stem) + suffix; };
    setObjectName(xc ? QStringLiteral("grp_ComParamXC") : QStringLiteral("grp_ComParam"));
    // The object name is the key of the caption, so it must be set before this line.
    setTitle(DesignCaption(objectName().toStdString()));

    const PortPageValues design;
    if (xc)
        baudRate_ = MakeList(this, name("cbb_BaudRate"), XcBaudRateItems, -1);
    else
        baudRate_ = MakeList(this, name("cbb_BaudRate"), XbBaudRateItems, -1);
    ConnectCustomBaudRate(baudRate_);
    parity_ = MakeList(this, name("cbb_P"), ParityItems, design.Parity);
    dataBits_ = MakeList(this, name("cbb_D"), DataBitsItems, design.DataBits);
    stopBits_ = MakeList(this, name("cbb_S"), StopBitsItems, design.StopBits);
    flowControl_ = MakeList(this, name("cbb_FlowControl"), FlowControlItems, design.FlowControl);
    workMode_ = MakeList(this, name("cbb_WorkMode"), WorkModeItems, design.WorkMode);
    localPort_ = MakeEdit(this, name("edt_LocalPort"), PortChars);
    remotePort_ = MakeEdit(this, name("edt_RemotePort"), PortChars);
    remoteIP_ = MakeEdit(this, name("edt_RemoteIP"), RemoteAddrBytes, LimitUnit::GbkBytes);
    modbus_ = MakeList(this, name("cbb_ModbusTCP"), ModbusTCPItems, design.ModbusTCP);
    baudSync_ = new QCheckBox(DesignCaption(name("chk_RFC2217").toStdString()), this);
    baudSync_->setObjectName(name("chk_RFC2217"));
    packLen_ = MakeEdit(this, name("edt_UARTLength"), PackLenChars);
    packTime_ = MakeEdit(this, name("edt_UARTTime"), PackTimeChars);
    tcpSvrCount_ = MakeList(this, name("cbb_TCPSvrCount"), TcpSvrCountItems, design.TCPSvrCount);
    tcpStyle_ = MakeList(this, name("cbb_TCPStyle"), TcpStyleItems, design.TCPStyle);

    baudRateLabel_ = MakeLabel(this, name("lbl_BaudRate"));
    formatLabel_ = MakeLabel(this, name("lbl_PDS"));
    flowControlLabel_ = MakeLabel(this, name("lbl_FlowControl"));
    workModeLabel_ = MakeLabel(this, name("lbl_WorkMode"));
    localPortLabel_ = MakeLabel(this, name("lbl_LocalPort"));
    remotePortLabel_ = MakeLabel(this, name("lbl_RemotePort"));
    remoteIPLabel_ = MakeLabel(this, name("lbl_RemoteIP"));
    modbusLabel_ = MakeLabel(this, name("lbl_ModbusTCP"));
    packLenLabel_ = MakeLabel(this, name("lbl_UARTLength"));
    packTimeLabel_ = MakeLabel(this, name("lbl_UARTTime"));
    tcpSvrCountLabel_ = MakeLabel(this, name("lbl_TCPSvrCount"));
    tcpStyleLabel_ = MakeLabel(this, name("lbl_TCPStyle"));

    auto* format = new QHBoxLayout;
    format->setSpacing(2);
    for (QComboBox* list : {parity_, dataBits_, stopBits_})
        format->addWidget(list);
    format->addStretch();

    QGridLayout* grid = MakeGroupGrid(this);
    // Each logical column takes two grid columns, label then field: column 1 puts the label in
    // grid column 2 and the field in 3.
    auto place = [grid](QLabel* label, QWidget* field, int row, int column) {
        label->setBuddy(field);  // the label names the field for a screen reader
        grid->addWidget(label, row, 2 * column);
        grid->addWidget(field, row, 2 * column + 1);
    };
    auto placeWide = [grid](QLabel* label, QWidget* field, int row) {
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1, 1, 3);
    };
    place(workModeLabel_, workMode_, 0, 0);
    place(baudRateLabel_, baudRate_, 0, 1);
    place(localPortLabel_, localPort_, 1, 0);
    place(remotePortLabel_, remotePort_, 1, 1);
    formatLabel_->setBuddy(parity_);  // the three lists share it (ApplyAccessibleNames)
    grid->addWidget(formatLabel_, 2, 0);
    grid->addLayout(format, 2, 1, 1, 3);
    // From here the rows depend on the variant. XB has the target address in row 3; XC has flow
    // control and Modbus TCP in row 3, the address in 4, the packing fields in 5 and the check box
    // in 6.
    int row = 3;
    if (xc) {
        place(flowControlLabel_, flowControl_, row, 0);
        // Only the second call of a pair advances the row, so both fields land on the same line.
        place(modbusLabel_, modbus_, row++, 1);
    }
    placeWide(remoteIPLabel_, remoteIP_, row++);
    if (xc) {
        place(packLenLabel_, packLen_, row, 0);
        place(packTimeLabel_, packTime_, row++, 1);
        grid->addWidget(baudSync_, row, 0, 1, 4);
    }
    // Read and written back like the others, never shown.
    std::vector<QWidget*> hidden = {tcpSvrCount_, tcpSvrCountLabel_, tcpStyle_, tcpStyleLabel_};
    // XB gives these no place in the grid; left visible, they would lie over the group's top-left
    // corner.
    if (!xc)
        hidden.insert(hidden.end(),
                      {flowControl_, flowControlLabel_, modbus_, modbusLabel_, baudSync_, packLen_,
                       packLenLabel_, packTime_, packTimeLabel_});
    for (QWidget* w : hidden)
        w->setHidden(true);

    // Connected before the fill, so that a fill which changes the mode also updates the enabled
    // fields.
    connect(workMode_, &QComboBox::currentIndexChanged, this, &PortGroup::cbb_WorkModeChange);
    fill(design);
    // The design shows the standard "115200", not the custom slot that reads the same.
    baudRate_->setCurrentIndex(DesignBaudItem);
}

// Hidden and disabled controls are read like the rest, so a value the variant does not show still
// reaches the record. A list with no item chosen gives -1. The group stays unchanged, but the
// reader may note the target address as a bad field, so check reader.badField before using the
// result.
PortPageValues PortGroup::read(PageReader& reader) const
{
    PortPageValues v;
    // Taken as text, since the custom slot can hold any rate and its index alone would not tell
    // which.
    v.BaudRate = baudRate_->currentText().toStdString();
    v.Parity = parity_->currentIndex();
    v.DataBits = dataBits_->currentIndex();
    v.StopBits = stopBits_->currentIndex();
    v.FlowControl = flowControl_->currentIndex();
    v.WorkMode = workMode_->currentIndex();
    v.LocalPort = reader.text(localPort_);
    v.RemotePort = reader.text(remotePort_);
    // The counterpart of SetGbkText in fill: an address nobody edited keeps its exact bytes.
    v.RemoteIP = reader.gbk(remoteIP_, PageField::RemoteIP);
    v.ModbusTCP = modbus_->currentIndex();
    v.BaudSync = baudSync_->isChecked();
    v.UARTLength = reader.text(packLen_);
    v.UARTTime = reader.text(packTime_);
    v.TCPSvrCount = tcpSvrCount_->currentIndex();
    v.TCPStyle = tcpStyle_->currentIndex();
    return v;
}

void PortGroup::fill(const PortPageValues& values)
{
    ChooseBaudRateItem(baudRate_, values.BaudRate);
    SelectItem(dataBits_, values.DataBits);
    SelectItem(parity_, values.Parity);
    SelectItem(stopBits_, values.StopBits);
    SelectItem(flowControl_, values.FlowControl);
    SetEditText(localPort_, values.LocalPort);
    SetEditText(remotePort_, values.RemotePort);
    SetGbkText(remoteIP_, values.RemoteIP);
    SelectItem(modbus_, values.ModbusTCP);
    baudSync_->setChecked(values.BaudSync);
    // Qt sends currentIndexChanged only when the index really changes. A record with the mode
    // already shown therefore leaves the enabled states as they were, and a caller that needs them
    // fresh calls UpdatePortModeControls.
    SelectItem(workMode_, values.WorkMode);
    SetEditText(packLen_, values.UARTLength);
    SetEditText(packTime_, values.UARTTime);
    SelectItem(tcpSvrCount_, values.TCPSvrCount);
    SelectItem(tcpStyle_, values.TCPStyle);
}

int PortGroup::flowControlIndex() const
{
    return flowControl_->currentIndex();
}

bool PortGroup::baudSyncTicked() const
{
    return baudSync_->isChecked();
}

// Touches the fields only, not their labels; UpdatePortModeControls later sets field and label
// together.
void PortGroup::enableModeFields()
{
    // The element type is spelled out because the braces mix combo boxes with a line edit, from
    // which no common type can be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{tcpStyle_, modbus_, remoteIP_, tcpSvrCount_})
        w->setEnabled(true);
}

void PortGroup::UpdatePortModeControls()
{
    const int mode = workMode_->currentIndex();
    const bool server = mode == WorkModeTcpServer;
    // Decided by exclusion: a mode added to the list keeps the target address enabled unless it is
    // named here.
    const bool hasTarget = mode != WorkModeUdpServer && mode != WorkModeTcpServer;
    SetFieldEnabled(modbus_, modbusLabel_, WorkModeUsesModbus(mode));
    SetFieldEnabled(tcpSvrCount_, tcpSvrCountLabel_, server);
    SetFieldEnabled(tcpStyle_, tcpStyleLabel_, server);
    SetFieldEnabled(remoteIP_, remoteIPLabel_, hasTarget);
}

void PortGroup::cbb_WorkModeChange()
{
    UpdatePortModeControls();
}

// Returns null for a field without a case here, so callers must test the result. The label may be
// a hidden one, such as that of TCPStyle.
QLabel* PortGroup::labelOf(PageField field) const
{
    switch (field) {
    case PageField::BaudRate: return baudRateLabel_;
    case PageField::DataBits:
    case PageField::Parity:
    case PageField::StopBits: return formatLabel_;
    case PageField::FlowControl: return flowControlLabel_;
    case PageField::LocalPort: return localPortLabel_;
    case PageField::RemotePort: return remotePortLabel_;
    case PageField::RemoteIP: return remoteIPLabel_;
    case PageField::ModbusTCP: return modbusLabel_;
    case PageField::WorkMode: return workModeLabel_;
    case PageField::UARTLength: return packLenLabel_;
    case PageField::UARTTime: return packTimeLabel_;
    case PageField::TCPSvrCount: return tcpSvrCountLabel_;
    case PageField::TCPStyle: return tcpStyleLabel_;
    default: return nullptr;
    }
}

}  // namespace p7
