// SPDX-License-Identifier: GPL-3.0-or-later
#include "XaPage.h"

#include "BaudRateList.h"
#include "PageFields.h"
#include "PageGeometry.h"
#include "PageValues.h"
#include "ProgramStyle.h"
#include "TabOrder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

namespace p7 {

namespace {

// Builds the XA page from two fixed-size groups and two save buttons, and maps its controls to and
// from XaPageValues. setValues goes through showBody, so a record from either caller is shown in
// the same way, and values collects the controls again without checking them. The work mode
// decides whether the destination address and port are enabled, both on a change by the user and
// at the end of showBody. The option boxes, the table that describes them and the record's checks
// share one index, the bit number.
constexpr int GeneralGroupHeight = 164;
constexpr int SpecialGroupHeight = 134;
constexpr int NumberChars = 5;
// Zero-based, so the thirteenth item; it has to move with the list when items are added before it.
constexpr int DesignBaudItem = 12;

// The option boxes in bit order; the first two name the ID type, the rest are short.
struct OptionBox {
    const char* name;
    // Fixed caption text; null means the caption comes from the caption table under the box's
    // name.
    const char* design;
};
// The constructor walks this table by the size of checks_, so it needs an entry for each of the 8
// boxes, and reordering entries changes which bit a box stands for.
constexpr OptionBox OptionBoxes[] = {
    {"chk_ConnSendId", nullptr}, {"chk_DataWithId", nullptr}, {"chk_RS485", "RS485"},
    {"chk_RS422", "RS422"},      {"chk_Reset", "Reset"},      {"chk_Link", "Link"},
    {"chk_Index", "Index"},      {"chk_RFC2217", "RFC2217"},
};
// The first boxes get a row each, as their captions are long; those from this index on share one
// row.
constexpr std::size_t IdBoxes = 2;

QGroupBox* makeGroup(QWidget* page, const char* name)
{
    auto* group = new QGroupBox(DesignCaption(name), page);
    group->setObjectName(QString::fromLatin1(name));
    return group;
}

// The views point into the strings of texts and copy nothing, so those strings must outlive the
// result.
std::vector<std::string_view> views(const std::vector<std::string>& texts)
{
    return {texts.begin(), texts.end()};
}

}  // namespace

XaPage::XaPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rztbsht_XA"));
    setFixedSize(ParamPageSize);

    QGroupBox* general = makeGroup(this, "grp_Param");
    general->setGeometry(QRect(FirstGroupTopLeft, QSize(GroupWidth, GeneralGroupHeight)));
    moduleWork_ = MakeList(general, QStringLiteral("cbb_ModuleWork"), XaWorkModeItems, -1);
    moduleIP_ = MakeEdit(general, QStringLiteral("edt_ModuleIP"));
    mask_ = MakeEdit(general, QStringLiteral("edt_Mask"));
    gateway_ = MakeEdit(general, QStringLiteral("edt_Gateway"));
    const auto baudItems = views(XaBaudRateItems());
    baudRate_ = MakeList(general, QStringLiteral("cbb_BaudRate"), baudItems, -1);
    // Connected before any rate is put in, so the list is fully set up when setValues chooses its
    // item.
    ConnectCustomBaudRate(baudRate_);
    parity_ = MakeList(general, QStringLiteral("cbb_P"), ParityItems, -1);
    dataBits_ = MakeList(general, QStringLiteral("cbb_D"), DataBitsItems, -1);
    stopBits_ = MakeList(general, QStringLiteral("cbb_S"), StopBitsItems, -1);
    modulePort_ = MakeEdit(general, QStringLiteral("edt_ModulePort"), NumberChars);
    deIP_ = MakeEdit(general, QStringLiteral("edt_DeIP"));
    dePort_ = MakeEdit(general, QStringLiteral("edt_DePort"), NumberChars);
    // These two labels are kept as members because SetDestFieldsEnabled switches them with their
    // fields; the others are found by name when fieldCaption needs them.
    deIPLabel_ = MakeLabel(general, QStringLiteral("lbl_DeIP"));
    dePortLabel_ = MakeLabel(general, QStringLiteral("lbl_DePort"));

    auto* format = new QHBoxLayout;
    format->setSpacing(2);
    for (QComboBox* list : {parity_, dataBits_, stopBits_})
        format->addWidget(list);
    format->addStretch();
    QGridLayout* grid = MakeGroupGrid(general);
    // Each logical column is a pair of grid columns: column 0 uses 0 and 1, column 1 uses 2 and 3.
    auto place = [&](QLabel* label, QWidget* field, int row, int column) {
        label->setBuddy(field);  // the label names the field for a screen reader
        grid->addWidget(label, row, 2 * column);
        grid->addWidget(field, row, 2 * column + 1);
    };
    auto label = [&](const char* name) { return MakeLabel(general, QString::fromLatin1(name)); };
    place(label("lbl_ModuleWork"), moduleWork_, 0, 0);
    place(label("lbl_BaudRate"), baudRate_, 0, 1);
    QLabel* formatLabel = label("lbl_PDS");
    formatLabel->setBuddy(parity_);  // the three lists share it (ApplyAccessibleNames)
    grid->addWidget(formatLabel, 1, 0);
    grid->addLayout(format, 1, 1, 1, 3);
    place(label("lbl_ModuleIP"), moduleIP_, 2, 0);
    place(label("lbl_ModulePort"), modulePort_, 2, 1);
    place(label("lbl_Mask"), mask_, 3, 0);
    place(label("lbl_Gateway"), gateway_, 3, 1);
    place(deIPLabel_, deIP_, 4, 0);
    place(dePortLabel_, dePort_, 4, 1);

    QGroupBox* specialGroup = makeGroup(this, "grp_Special");
    // QRect::bottom is the last row inside the rectangle, top + height - 1. The first group ends
    // at 4 + 164 - 1 = 167, so this one starts at 167 + 6 = 173.
    specialGroup->setGeometry(FirstGroupTopLeft.x(), general->geometry().bottom() + GroupGap,
                              GroupWidth, SpecialGroupHeight);
    id_ = MakeEdit(specialGroup, QStringLiteral("edt_ID"), NumberChars);
    QGridLayout* special = MakeGroupGrid(specialGroup);
    special->addWidget(MakeLabel(specialGroup, QStringLiteral("lbl_ID")), 0, 0);
    special->addWidget(id_, 0, 1);
    // The label names the two ID boxes beside and below it; it has no field of its own.
    special->addWidget(MakeLabel(specialGroup, QStringLiteral("lbl_IdTypeXA")), 1, 0);
    auto* options = new QHBoxLayout;
    for (std::size_t bit = 0; bit < checks_.size(); ++bit) {
        const OptionBox& box = OptionBoxes[bit];
        auto* check = new QCheckBox(
            box.design ? QString::fromLatin1(box.design) : DesignCaption(box.name), specialGroup);
        check->setObjectName(QString::fromLatin1(box.name));
        checks_[bit] = check;
        // Bit 0 goes to row 1 and bit 1 to row 2, beside and below the ID type label; bits 2 to 7
        // line up in the shared row 3.
        if (bit < IdBoxes)
            special->addWidget(check, 1 + static_cast<int>(bit), 1, 1, 3);
        else
            options->addWidget(check);
    }
    special->addLayout(options, 3, 0, 1, 4);
    // The spare width goes to column 2, which keeps the ID edit next to its label.
    special->setColumnStretch(2, 1);

    netSave_ = MakeSaveButton(this, "btn_XASet");
    serialSave_ = MakeSaveButton(this, "btn_ComSet");
    // Both buttons sit in the same place, so only one may be visible at a time. Hiding this one
    // before the tab order is set also puts it last in the chain.
    serialSave_->setHidden(true);

    // Connected before setValues, so choosing the first mode already runs the handler.
    connect(moduleWork_, &QComboBox::currentIndexChanged, this, &XaPage::cbb_ModuleWorkChange);
    setValues(XaPageValues{});
    // Has to follow setValues, which chooses a baud-rate item of its own from the record's text.
    baudRate_->setCurrentIndex(DesignBaudItem);
    // Tab goes as the page reads, not as the controls were made.
    SetTabOrderByPosition(this);
}

// Reads the disabled destination fields too, so their texts survive a mode without a destination.
// Nothing is validated here: texts are passed on as UTF-8 just as typed, and a list with no item
// chosen gives -1.
XaPageValues XaPage::values() const
{
    XaPageValues v;
    v.ModuleWork = moduleWork_->currentIndex();
    v.ModuleIP = moduleIP_->text().toStdString();
    v.Mask = mask_->text().toStdString();
    v.Gateway = gateway_->text().toStdString();
    // The text, not the index, because a custom rate is known only by its text.
    v.BaudRate = baudRate_->currentText().toStdString();
    v.Parity = parity_->currentIndex();
    v.DataBits = dataBits_->currentIndex();
    v.StopBits = stopBits_->currentIndex();
    v.ModulePort = modulePort_->text().toStdString();
    v.DeIP = deIP_->text().toStdString();
    v.DePort = dePort_->text().toStdString();
    v.ID = id_->text().toStdString();
    for (std::size_t bit = 0; bit < checks_.size(); ++bit)
        v.Checks[bit] = checks_[bit]->isChecked();
    return v;
}

void XaPage::setValues(const XaPageValues& values)
{
    showBody(values);
}

// Replaces the contents of all fields. Choosing the mode may run cbb_ModuleWorkChange halfway
// through, which does no harm, as the last line sets the destination fields once more.
void XaPage::showBody(const XaPageValues& body)
{
    setChecks(body.Checks);
    SetDestFieldsEnabled(0);
    SelectItem(moduleWork_, body.ModuleWork);
    SetEditText(moduleIP_, body.ModuleIP);
    SetEditText(mask_, body.Mask);
    SetEditText(gateway_, body.Gateway);
    ChooseBaudRateItem(baudRate_, body.BaudRate);
    SelectItem(parity_, body.Parity);
    SelectItem(dataBits_, body.DataBits);
    SelectItem(stopBits_, body.StopBits);
    SetEditText(modulePort_, body.ModulePort);
    SetEditText(deIP_, body.DeIP);
    SetEditText(dePort_, body.DePort);
    SetEditText(id_, body.ID);
    // Needed even with the signal connected: when the record's mode is the one already shown, no
    // signal comes, and the fields would keep the state set for index 0 above. The list's own
    // index is used, which is -1 if it lacks the record's mode.
    SetDestFieldsEnabled(moduleWork_->currentIndex());
}

void XaPage::SetDestFieldsEnabled(int index)
{
    const bool on = DestFieldsEnabled(index);
    SetFieldEnabled(deIP_, deIPLabel_, on);
    SetFieldEnabled(dePort_, dePortLabel_, on);
}

void XaPage::cbb_ModuleWorkChange(int index)
{
    SetDestFieldsEnabled(index);
}

void XaPage::setChecks(const XaChecks& checks)
{
    // Index for index with the bit order of OptionBoxes.
    for (std::size_t bit = 0; bit < checks_.size(); ++bit)
        checks_[bit]->setChecked(checks[bit]);
}

// Looks the label up by object name, so renaming a label in the constructor means changing its
// case here as well.
QString XaPage::fieldCaption(XaField field) const
{
    const char* name = "";
    switch (field) {
    case XaField::DeIP: name = "lbl_DeIP"; break;
    case XaField::DePort: name = "lbl_DePort"; break;
    case XaField::ModuleIP: name = "lbl_ModuleIP"; break;
    case XaField::ModulePort: name = "lbl_ModulePort"; break;
    case XaField::Gateway: name = "lbl_Gateway"; break;
    case XaField::ModuleWork: name = "lbl_ModuleWork"; break;
    case XaField::BaudRate: name = "lbl_BaudRate"; break;
    case XaField::SerialFormat: name = "lbl_PDS"; break;
    case XaField::ID: name = "lbl_ID"; break;
    case XaField::Mask: name = "lbl_Mask"; break;
    }
    // findChild searches all levels, so it reaches labels inside the groups. If no label has the
    // name, the caption is empty.
    const auto* label = findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

}  // namespace p7
