// SPDX-License-Identifier: GPL-3.0-or-later
#include "BaseGroup.h"

#include "ProgramStyle.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <initializer_list>

namespace p7 {

namespace {

// Builds the group of base settings for one device kind and moves its values between the controls
// and a BasePageValues. Both kinds get the same set of controls; the kind decides their name
// suffix, some limits, their places in the grid and which stay hidden. fill() puts values in and
// read() takes them out through a PageReader, which collects the fields whose text cannot be sent.
// The ID type is in neither: its edit is reached through idTypeEdit(). A change of the address
// type, by the user or by fill(), switches the static address fields on or off.
constexpr int AddressChars = 15;
constexpr int NumberChars = 5;
constexpr int MacChars = 17;
// Name and login limits count GBK bytes, not characters: a Chinese character takes two, so 14
// bytes hold seven of them.
constexpr int XbNameBytes = 14;
constexpr int XcNameBytes = 16;
constexpr int LoginBytes = 5;
constexpr int IdTypeChars = 1;

}  // namespace

BaseGroup::BaseGroup(DevKind kind, QWidget* parent) : QGroupBox(parent), kind_(kind)
{
    const bool xc = kind == KindXC;
    const QString suffix = xc ? QStringLiteral("XC") : QString();
    // The stem "edt_Id3" stays as it is for XB and becomes "edt_Id3XC" for XC. These names must
    // match the table behind ControlName(), by which marked fields are found.
    auto name = [&](const char* stem) { return QString::fromLatin1(stem) + suffix; };
    setObjectName(name("grp_BaseSave"));
    // The caption is looked up by object name, so the name has to be set first.
    setTitle(DesignCaption(objectName().toStdString()));

    addrType_ = MakeList(this, name("cbb_AddrType"), AddrTypeItems, AddrTypeStatic);
    staticIP_ = MakeEdit(this, name("edt_StaticIP"), AddressChars);
    subnetMask_ = MakeEdit(this, name("edt_SubnetMask"), AddressChars);
    gatewayIP_ = MakeEdit(this, name("edt_GatewayIP"), AddressChars);
    httpPort_ = MakeEdit(this, name("edt_HTTPServerPort"));
    upnpPort_ = MakeEdit(this, name("edt_LocationURLPort"));
    modName_ = MakeEdit(this, name("edt_ModName"), xc ? XcNameBytes : XbNameBytes,
                        LimitUnit::GbkBytes);
    username_ = MakeEdit(this, name("edt_username"), LoginBytes, LimitUnit::GbkBytes);
    password_ = MakeEdit(this, name("edt_password"), LoginBytes, LimitUnit::GbkBytes);
    password_->setEchoMode(QLineEdit::Password);
    id3_ = MakeEdit(this, name("edt_Id3"), NumberChars);
    idType_ = MakeEdit(this, name("edt_IdType"));
    // On XC the edit takes one character out of 0 to 3; on XB no such limit is set here.
    if (xc)
        idType_->setValidator(new FieldLimit(idType_, IdTypeChars, LimitUnit::Characters,
                                             QStringLiteral("0123")));
    userMAC_ = MakeEdit(this, name("edt_UserMAC"), MacChars);

    addrTypeLabel_ = MakeLabel(this, name("lbl_AddrType"));
    staticIPLabel_ = MakeLabel(this, name("lbl_StaticIP"));
    subnetMaskLabel_ = MakeLabel(this, name("lbl_SubnetMask"));
    gatewayIPLabel_ = MakeLabel(this, name("lbl_GatewayIP"));
    httpPortLabel_ = MakeLabel(this, name("lbl_HTTPServerPort"));
    upnpPortLabel_ = MakeLabel(this, name("lbl_LocationURLPort"));
    modNameLabel_ = MakeLabel(this, name("lbl_ModName"));
    usernameLabel_ = MakeLabel(this, name("lbl_username"));
    passwordLabel_ = MakeLabel(this, name("lbl_password"));
    id3Label_ = MakeLabel(this, name("lbl_Id3"));
    idTypeLabel_ = MakeLabel(this, name("lbl_IdType"));
    userMACLabel_ = MakeLabel(this, name("lbl_UserMAC"));

    // Two columns of label and field; the address fields, which the star marks as the ones
    // usually set, on the left.
    grid_ = MakeGroupGrid(this);
    // Each logical column spans two grid columns: column 0 uses 0 and 1, column 1 puts the label
    // in 2 and the field in 3.
    auto place = [this](QLabel* label, QWidget* field, int row, int column) {
        label->setBuddy(field);  // the label names the field for a screen reader
        grid_->addWidget(label, row, 2 * column);
        grid_->addWidget(field, row, 2 * column + 1);
    };
    place(addrTypeLabel_, addrType_, 0, 0);
    place(staticIPLabel_, staticIP_, 1, 0);
    place(subnetMaskLabel_, subnetMask_, 2, 0);
    place(gatewayIPLabel_, gatewayIP_, 3, 0);
    place(modNameLabel_, modName_, 4, 0);
    place(httpPortLabel_, httpPort_, 0, 1);
    if (xc) {
        place(upnpPortLabel_, upnpPort_, 1, 1);
        place(usernameLabel_, username_, 2, 1);
        place(passwordLabel_, password_, 3, 1);
        place(id3Label_, id3_, 4, 1);
        place(userMACLabel_, userMAC_, 5, 0);
        place(idTypeLabel_, idType_, 5, 1);
    } else {
        // Without the UPnP port in row 1, the login and ID rows sit one higher than on XC: the
        // user name is in row 1 instead of 2.
        place(usernameLabel_, username_, 1, 1);
        place(passwordLabel_, password_, 2, 1);
        place(id3Label_, id3_, 3, 1);
        // Read and written back like the others, never shown.
        for (QWidget* w : std::initializer_list<QWidget*>{upnpPort_, upnpPortLabel_, userMAC_,
                                                          userMACLabel_, idType_, idTypeLabel_})
            w->setHidden(true);
    }

    // Connected before fill(), so that a selection changed there already sets the state of the
    // address fields.
    connect(addrType_, &QComboBox::currentIndexChanged, this, &BaseGroup::cbb_AddrTypeChange);
    fill(BasePageValues{});
}

// AddrType is -1 when nothing is selected. Fields that fail are noted in the reader, so the caller
// must look there before using the values.
BasePageValues BaseGroup::read(PageReader& reader) const
{
    BasePageValues v;
    v.AddrType = addrType_->currentIndex();
    v.StaticIP = reader.text(staticIP_);
    v.SubnetMask = reader.text(subnetMask_);
    v.GatewayIP = reader.text(gatewayIP_);
    v.HTTPServerPort = reader.text(httpPort_);
    v.LocationURLPort = reader.text(upnpPort_);
    // A name nobody edited comes back as the very bytes fill() was given; one that GBK cannot hold
    // comes back empty and is noted.
    v.ModName = reader.gbk(modName_, PageField::ModName);
    v.Username = reader.login(username_, PageField::Username);
    v.Password = reader.login(password_, PageField::Password);
    v.Id3 = reader.text(id3_);
    v.UserMAC = reader.text(userMAC_);
    return v;
}

void BaseGroup::fill(const BasePageValues& values)
{
    // An index outside the list clears the selection. The address fields then keep the state they
    // had, as SetStaticFieldsEnabled() ignores -1.
    SelectItem(addrType_, values.AddrType);
    SetEditText(staticIP_, values.StaticIP);
    SetEditText(subnetMask_, values.SubnetMask);
    SetEditText(gatewayIP_, values.GatewayIP);
    SetEditText(httpPort_, values.HTTPServerPort);
    SetEditText(upnpPort_, values.LocationURLPort);
    // These three arrive as GBK bytes, which are kept beside the shown text so that read() can
    // return them unchanged.
    SetGbkText(modName_, values.ModName);
    SetGbkText(username_, values.Username);
    SetGbkText(password_, values.Password);
    SetEditText(id3_, values.Id3);
    SetEditText(userMAC_, values.UserMAC);
}

int BaseGroup::addrTypeIndex() const
{
    return addrType_->currentIndex();
}

void BaseGroup::SetStaticFieldsEnabled(int index)
{
    if (index != AddrTypeDhcp && index != AddrTypeStatic)
        return;
    const bool on = index == AddrTypeStatic;
    SetFieldEnabled(staticIP_, staticIPLabel_, on);
    SetFieldEnabled(gatewayIP_, gatewayIPLabel_, on);
    SetFieldEnabled(subnetMask_, subnetMaskLabel_, on);
}

void BaseGroup::cbb_AddrTypeChange(int index)
{
    SetStaticFieldsEnabled(index);
}

// Gives the label for a field of this group, whether or not the label is shown: on XB the hidden
// UPnP port and user MAC labels are returned too.
QLabel* BaseGroup::labelOf(PageField field) const
{
    switch (field) {
    case PageField::AddrType: return addrTypeLabel_;
    case PageField::LocationURLPort: return upnpPortLabel_;
    case PageField::HTTPServerPort: return httpPortLabel_;
    case PageField::StaticIP: return staticIPLabel_;
    case PageField::GatewayIP: return gatewayIPLabel_;
    case PageField::SubnetMask: return subnetMaskLabel_;
    case PageField::ModName: return modNameLabel_;
    case PageField::Username: return usernameLabel_;
    case PageField::Password: return passwordLabel_;
    case PageField::Id3: return id3Label_;
    // XB creates this label but has no control name for the ID type, so the field counts as absent
    // there.
    case PageField::IdType: return kind_ == KindXC ? idTypeLabel_ : nullptr;
    case PageField::UserMAC: return userMACLabel_;
    // Fields of other groups, such as BaudRate, end here.
    default: return nullptr;
    }
}

}  // namespace p7
