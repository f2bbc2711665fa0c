// SPDX-License-Identifier: GPL-3.0-or-later
#include "XcPage.h"

#include "BaseGroup.h"
#include "PageFields.h"
#include "PageGeometry.h"
#include "PortGroup.h"
#include "TabOrder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace p7 {

namespace {

constexpr int BaseGroupHeight = 190;
constexpr int PortGroupHeight = 216;

}  // namespace

// The ID type edit is made by the base group and only borrowed here, but the page fills and reads
// it itself. The base group therefore has to exist before idType_ is set, and its geometry before
// the port group is placed under it.
XcPage::XcPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rztbsht_XCNet"));
    setFixedSize(ParamPageSize);

    base_ = new BaseGroup(KindXC, this);
    base_->setGeometry(QRect(FirstGroupTopLeft, QSize(GroupWidth, BaseGroupHeight)));
    idType_ = base_->idTypeEdit();
    port_ = new PortGroup(KindXC, this);
    port_->setGeometry(FirstGroupTopLeft.x(), base_->geometry().bottom() + GroupGap, GroupWidth,
                       PortGroupHeight);

    save_ = MakeSaveButton(this, "btn_XCNetSet");

    // The groups start with their design values.
    SetEditText(idType_, XcPageValues{}.IdType);
    // Tab goes as the page reads, not as the controls were made.
    SetTabOrderByPosition(this);
}

// A single bad field discards everything read, and the first one in the reader's list is returned
// in its place.
std::variant<XcPageValues, PageField> XcPage::values() const
{
    std::vector<PageField> unreadable;
    XcPageValues v = valuesAsTyped(&unreadable);
    if (!unreadable.empty())
        return unreadable.front();
    return v;
}

// The ID type goes through the same reader as the two groups. The caller's vector is overwritten,
// and the pointer must not be null.
XcPageValues XcPage::valuesAsTyped(std::vector<PageField>* unreadable) const
{
    PageReader reader;
    XcPageValues v;
    v.Base = base_->read(reader);
    v.IdType = reader.text(idType_);
    v.Port = port_->read(reader);
    *unreadable = reader.badFields;
    return v;
}

void XcPage::setValues(const XcPageValues& values)
{
    base_->fill(values.Base);
    SetEditText(idType_, values.IdType);
    port_->fill(values.Port);
}

void XcPage::showParams(const TBaseParam& base, const TarrComParam& ports)
{
    XcPageValues shown;
    // Flow control and baud sync start from what the controls show, so FillXcPage can leave them
    // alone for values it does not know.
    shown.Port.FlowControl = port_->flowControlIndex();
    shown.Port.BaudSync = port_->baudSyncTicked();
    FillXcPage(shown, base, ports);

    SetStaticFieldsEnabled(AddrTypeStatic);
    base_->fill(shown.Base);
    // Filled ahead of the port record check, so the ID type follows the new reply even when the
    // port group keeps its old contents.
    SetEditText(idType_, shown.IdType);
    SetStaticFieldsEnabled(base_->addrTypeIndex());
    if (ports.size() != 1)
        return;
    // Enabling comes before the fill and the mode update after it, as the update has to follow the
    // record's values.
    port_->enableModeFields();
    port_->fill(shown.Port);
    UpdatePortModeControls();
}

// The page has no labels of its own to offer, so a field that neither group knows, such as a cloud
// field, gives an empty string.
QString XcPage::fieldCaption(PageField field) const
{
    QLabel* label = base_->labelOf(field);
    if (!label)
        label = port_->labelOf(field);
    return label ? CaptionWithoutStar(label) : QString();
}

void XcPage::SetStaticFieldsEnabled(int index)
{
    base_->SetStaticFieldsEnabled(index);
}

void XcPage::UpdatePortModeControls()
{
    port_->UpdatePortModeControls();
}

}  // namespace p7
