// SPDX-License-Identifier: GPL-3.0-or-later
#include "XbPage.h"

#include "BaseGroup.h"
#include "PageFields.h"
#include "PageGeometry.h"
#include "PortGroup.h"
#include "TabOrder.h"
#include "WrapCheckBox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace p7 {

namespace {

constexpr int BaseGroupHeight = 210;
constexpr int PortGroupHeight = 138;
constexpr int CloudGroupHeight = 58;
// Both limits count GBK bytes, not characters. A Chinese character takes two bytes in GBK, so 20
// bytes hold 20 ASCII characters or 10 Chinese ones, and 8 bytes hold 8 or 4.
constexpr int CloudIdBytes = 20;
constexpr int CloudPswdBytes = 8;

// The option boxes in bit order; the first two carry sentences and wrap.
struct OptionBox {
    // Used both as the control's object name and as the key handed to DesignCaption.
    const char* name;
    // Null means the caption comes from DesignCaption(name) instead.
    const char* design;
};
// The index here is the index into checks_ and RzChecks, so moving an entry changes which option a
// box reads and writes. The table must have as many entries as checks_ has slots.
constexpr OptionBox OptionBoxes[] = {
    {"rzchckbx_ConnSendId", nullptr}, {"rzchckbx_DataWithId", nullptr},
    {"rzchckbx_RS485", "RS485"},      {"rzchckbx_RS422", "RS422"},
    {"rzchckbx_Reset", "Reset"},      {"rzchckbx_Link", "Link"},
    {"rzchckbx_Index", "Index"},      {"rzchckbx_RFC2217", "RFC2217"},
};
// Decides both the widget class and the layout cell, so boxes that wrap have to stay at the front
// of the table.
constexpr int WrappingBoxes = 2;

}  // namespace

// The groups are stacked from the top, each placed from the geometry of the one above it, so they
// must be created and sized in this order. Filling comes after every control exists, and the tab
// order comes last because it goes by the final positions.
XbPage::XbPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rztbsht_XC"));
    setFixedSize(ParamPageSize);

    base_ = new BaseGroup(KindXB, this);
    base_->setGeometry(QRect(FirstGroupTopLeft, QSize(GroupWidth, BaseGroupHeight)));
    // Below the fields: the two ID boxes side by side, then the six short ones in a row.
    QGridLayout* grid = base_->grid();
    // Taken before anything is added, so the new rows land under those the base group already has.
    const int idRow = grid->rowCount();
    auto* options = new QHBoxLayout;
    for (std::size_t bit = 0; bit < checks_.size(); ++bit) {
        const OptionBox& box = OptionBoxes[bit];
        QCheckBox* check = bit < WrappingBoxes ? new WrapCheckBox(base_) : new QCheckBox(base_);
        check->setObjectName(QString::fromLatin1(box.name));
        check->setText(box.design ? QString::fromLatin1(box.design) : DesignCaption(box.name));
        checks_[bit] = check;
        // Bit 0 goes to column 0 and bit 1 to column 2, each two columns wide. Together they cover
        // the four columns that the row of short boxes spans below them.
        if (bit < WrappingBoxes)
            grid->addWidget(check, idRow, 2 * static_cast<int>(bit), 1, 2);
        else
            options->addWidget(check);
    }
    grid->addLayout(options, idRow + 1, 0, 1, 4);

    port_ = new PortGroup(KindXB, this);
    // QRect::bottom() is top + height - 1: with the base group 210 high and its top at T, the port
    // group starts at T + 209 + GroupGap.
    port_->setGeometry(FirstGroupTopLeft.x(), base_->geometry().bottom() + GroupGap, GroupWidth,
                       PortGroupHeight);

    cloud_ = new QGroupBox(DesignCaption("rzgrpbxCloudEnXB"), this);
    cloud_->setObjectName(QStringLiteral("rzgrpbxCloudEnXB"));
    cloud_->setCheckable(true);  // its fields follow the tick: Qt disables them while unticked
    cloud_->setGeometry(FirstGroupTopLeft.x(), port_->geometry().bottom() + GroupGap, GroupWidth,
                        CloudGroupHeight);
    cloudId_ = MakeEdit(cloud_, QStringLiteral("edtCloudIdXB"), CloudIdBytes, LimitUnit::GbkBytes);
    cloudPswd_ =
        MakeEdit(cloud_, QStringLiteral("edtCloudPswdXB"), CloudPswdBytes, LimitUnit::GbkBytes);
    // This changes the display only; text() still returns what was typed, so reading the field and
    // comparing it with its placeholder work as for the ID.
    cloudPswd_->setEchoMode(QLineEdit::Password);
    cloudIdLabel_ = MakeLabel(cloud_, QStringLiteral("lblCloudIdXB"));
    cloudPswdLabel_ = MakeLabel(cloud_, QStringLiteral("lblCloudPswdXB"));
    cloudIdLabel_->setBuddy(cloudId_);
    cloudPswdLabel_->setBuddy(cloudPswd_);
    QGridLayout* cloudGrid = MakeGroupGrid(cloud_);
    cloudGrid->addWidget(cloudIdLabel_, 0, 0);
    cloudGrid->addWidget(cloudId_, 0, 1);
    cloudGrid->addWidget(cloudPswdLabel_, 0, 2);
    cloudGrid->addWidget(cloudPswd_, 0, 3);
    // Spare width is shared 3 to 2 between the ID and the code; the label columns have no stretch
    // and take none of it.
    cloudGrid->setColumnStretch(1, 3);
    cloudGrid->setColumnStretch(3, 2);

    // The search tab decides which of the two the window shows.
    netSave_ = MakeSaveButton(this, "btn_XBNetSet");
    serialSave_ = MakeSaveButton(this, "btn_XBComSet");
    // An explicitly hidden child stays hidden when its parent is shown, so only the network button
    // appears until someone shows this one.
    serialSave_->setHidden(true);

    // The groups start with their design values; the page's own controls get theirs here.
    fillOwnControls(XbPageValues{});
    // Tab goes as the page reads, not as the controls were made.
    SetTabOrderByPosition(this);
}

// Reads the whole page first and then drops the result if the reader noted a bad field, so a
// caller gets either a complete set of values or one field to point at.
std::variant<XbPageValues, PageField> XbPage::values() const
{
    std::vector<PageField> unreadable;
    XbPageValues v = valuesAsTyped(&unreadable);
    if (!unreadable.empty())
        return unreadable.front();
    return v;
}

// One reader passes through both groups and the cloud fields, so its list gathers the bad fields
// of the whole page. The list replaces what the caller's vector held; the pointer must not be
// null.
XbPageValues XbPage::valuesAsTyped(std::vector<PageField>* unreadable) const
{
    PageReader reader;
    XbPageValues v;
    v.Base = base_->read(reader);
    for (std::size_t bit = 0; bit < checks_.size(); ++bit)
        v.Checks[bit] = checks_[bit]->isChecked();
    v.Port = port_->read(reader);
    v.CloudEnable = cloud_->isChecked();
    v.CloudId = reader.gbk(cloudId_, PageField::CloudId);
    v.CloudPswd = reader.gbk(cloudPswd_, PageField::CloudPswd);
    *unreadable = reader.badFields;
    return v;
}

void XbPage::setValues(const XbPageValues& values)
{
    base_->fill(values.Base);
    port_->fill(values.Port);
    fillOwnControls(values);
}

// Shared by the constructor and setValues. Neither group is touched, so the caller has to fill
// those separately.
void XbPage::fillOwnControls(const XbPageValues& values)
{
    setChecks(values.Checks);
    cloud_->setChecked(values.CloudEnable);
    SetGbkText(cloudId_, values.CloudId);
    SetGbkText(cloudPswd_, values.CloudPswd);
}

void XbPage::setChecks(const RzChecks& checks)
{
    for (std::size_t bit = 0; bit < checks_.size(); ++bit)
        checks_[bit]->setChecked(checks[bit]);
}

// Fills the base group and option boxes whatever the number of port records, then stops unless
// there is exactly one. With none or several, the port group and the cloud tick keep what they
// showed.
void XbPage::showParams(const TBaseParam& base, const TarrComParam& ports)
{
    XbPageValues shown;
    // Seeded from the controls before FillXbPage runs, so a value it does not recognise leaves the
    // present choice standing rather than the default of XbPageValues.
    shown.Port.FlowControl = port_->flowControlIndex();
    shown.Port.BaudSync = port_->baudSyncTicked();
    FillXbPage(shown, base, ports);

    // Puts the static fields in their static-address state before the fill, whatever the
    // previously shown module left behind. The call after the fill then sets them for the address
    // type now shown.
    SetStaticFieldsEnabled(AddrTypeStatic);
    base_->fill(shown.Base);  // the address type first; its change handler runs
    setChecks(shown.Checks);
    SetStaticFieldsEnabled(base_->addrTypeIndex());
    if (ports.size() != 1)
        return;
    // The mode fields are enabled before the fill, and UpdatePortModeControls runs after it, once
    // the record's values are in the controls.
    port_->enableModeFields();
    port_->fill(shown.Port);
    cloud_->setChecked(shown.CloudEnable);
    UpdatePortModeControls();
}

// Touches the ID and code only. The tick of the cloud group comes from showParams, and any other
// record count leaves both fields as they were.
void XbPage::showCloud(const TarrCloudParam& clouds)
{
    if (clouds.size() != 1)
        return;
    XbPageValues shown;
    FillXbPageCloud(shown, clouds);
    SetGbkText(cloudId_, shown.CloudId);
    SetGbkText(cloudPswd_, shown.CloudPswd);
}

void XbPage::showNoCloud()
{
    // A default-constructed XbPageValues holds the placeholders, the same values the constructor
    // puts on the page.
    const XbPageValues placeholders;
    SetGbkText(cloudId_, placeholders.CloudId);
    SetGbkText(cloudPswd_, placeholders.CloudPswd);
}

// Compares the exact text, untrimmed, so one added space makes a field count as changed. The
// result holds the ID, the code, both in that order, or nothing.
std::vector<PageField> XbPage::cloudFieldsAtPlaceholder() const
{
    const XbPageValues placeholders;
    std::vector<PageField> fields;
    if (cloudId_->text() == QString::fromStdString(placeholders.CloudId))
        fields.push_back(PageField::CloudId);
    if (cloudPswd_->text() == QString::fromStdString(placeholders.CloudPswd))
        fields.push_back(PageField::CloudPswd);
    return fields;
}

// Asks the base group, then the port group, then the page's own two labels; the first label found
// wins.
QString XbPage::fieldCaption(PageField field) const
{
    QLabel* label = base_->labelOf(field);
    if (!label)
        label = port_->labelOf(field);
    if (!label && field == PageField::CloudId)
        label = cloudIdLabel_;
    if (!label && field == PageField::CloudPswd)
        label = cloudPswdLabel_;
    return label ? CaptionWithoutStar(label) : QString();
}

void XbPage::SetStaticFieldsEnabled(int index)
{
    base_->SetStaticFieldsEnabled(index);
}

void XbPage::UpdatePortModeControls()
{
    port_->UpdatePortModeControls();
}

}  // namespace p7
