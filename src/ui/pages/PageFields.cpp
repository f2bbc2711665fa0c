// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageFields.h"

#include <algorithm>

#include "PageGeometry.h"
#include "TextTables.h"
#include "UiText.h"
#include "Unit_AppLang.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace p7 {

namespace {

// Holds what the device pages share: the table from fields to control names, the making of labels,
// edits and lists with their captions and limits, and the moving of text in and out of edits.
// FieldLimit restrains what the user types, while SetEditText() lets the program put in any value.
// GBK edits remember the bytes they were filled with, so SetGbkText() and GbkText() must be used
// as a pair. PageReader builds on them and collects the fields that cannot be sent.
struct ControlNames {
    PageField field;
    std::string_view xb;
    std::string_view xc;
};

// ControlName() indexes this table by the field's enum value, so the order of the rows matters. An
// empty name means that the kind has no control for the field.
constexpr ControlNames Controls[] = {
    {PageField::BlockLength, "", ""},
    {PageField::AddrType, "cbb_AddrType", "cbb_AddrTypeXC"},
    {PageField::LocationURLPort, "edt_LocationURLPort", "edt_LocationURLPortXC"},
    {PageField::HTTPServerPort, "edt_HTTPServerPort", "edt_HTTPServerPortXC"},
    {PageField::StaticIP, "edt_StaticIP", "edt_StaticIPXC"},
    {PageField::GatewayIP, "edt_GatewayIP", "edt_GatewayIPXC"},
    {PageField::SubnetMask, "edt_SubnetMask", "edt_SubnetMaskXC"},
    {PageField::ModName, "edt_ModName", "edt_ModNameXC"},
    {PageField::Username, "edt_username", "edt_usernameXC"},
    {PageField::Password, "edt_password", "edt_passwordXC"},
    {PageField::Id3, "edt_Id3", "edt_Id3XC"},
    {PageField::IdType, "", "edt_IdTypeXC"},
    {PageField::UserMAC, "edt_UserMAC", "edt_UserMACXC"},
    {PageField::BaudRate, "cbb_BaudRate0", "cbb_BaudRate0XC"},
    {PageField::DataBits, "cbb_D0", "cbb_D0XC"},
    {PageField::Parity, "cbb_P0", "cbb_P0XC"},
    {PageField::StopBits, "cbb_S0", "cbb_S0XC"},
    {PageField::FlowControl, "cbb_FlowControl0", "cbb_FlowControl0XC"},
    {PageField::LocalPort, "edt_LocalPort0", "edt_LocalPort0XC"},
    {PageField::RemotePort, "edt_RemotePort0", "edt_RemotePort0XC"},
    {PageField::RemoteIP, "edt_RemoteIP0", "edt_RemoteIP0XC"},
    {PageField::ModbusTCP, "cbb_ModbusTCP0", "cbb_ModbusTCP0XC"},
    {PageField::WorkMode, "cbb_WorkMode0", "cbb_WorkMode0XC"},
    {PageField::UARTLength, "edt_UARTLength0", "edt_UARTLength0XC"},
    {PageField::UARTTime, "edt_UARTTime0", "edt_UARTTime0XC"},
    {PageField::TCPSvrCount, "cbb_TCPSvrCount0", "cbb_TCPSvrCount0XC"},
    {PageField::TCPStyle, "cbb_TCPStyle0", "cbb_TCPStyle0XC"},
    {PageField::CloudId, "edtCloudIdXB", ""},
    {PageField::CloudPswd, "edtCloudPswdXB", ""},
};

// Row i must hold the field with value i, and the table must end at CloudPswd. A field declared
// after CloudPswd needs its row here and its name in the size check, which would otherwise not
// notice it.
constexpr bool controlsInFieldOrder()
{
    for (std::size_t i = 0; i < std::size(Controls); ++i)
        if (static_cast<std::size_t>(Controls[i].field) != i)
            return false;
    return std::size(Controls) == static_cast<std::size_t>(PageField::CloudPswd) + 1;
}
static_assert(controlsInFieldOrder(), "Controls must list every PageField in declaration order");

}  // namespace

std::string_view ControlName(PageField field, DevKind kind)
{
    const ControlNames& names = Controls[static_cast<std::size_t>(field)];
    return kind == KindXC ? names.xc : names.xb;
}

namespace {

// Dynamic properties of a GBK edit: the bytes last put in, and the text they were shown as.
constexpr char GbkBytesProperty[] = "p7GbkBytes";
constexpr char GbkShownProperty[] = "p7GbkShown";
// A character GBK cannot encode still has to count for something, so it is measured as two bytes.
constexpr int UnknownGbkWidth = 2;

// Without an entry for the key, the key itself becomes the caption, so a gap in the table shows on
// screen.
QString chineseText(std::string_view key)
{
    for (const AppText& t : AppTexts())
        if (SameTextIgnoringCase(t.Key, key))
            return QString::fromUtf8(t.Cn);
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace

// The edit is the validator's parent and deletes it. accepted_ starts from the text already there,
// which the first keystroke is compared with.
FieldLimit::FieldLimit(QLineEdit* edit, int limit, LimitUnit unit, QString allowed)
    : QValidator(edit), limit_(limit), unit_(unit), allowed_(std::move(allowed)),
      accepted_(edit->text())
{
    // Follows every change, the program's own included, so validate() knows what was there.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { accepted_ = text; });
}

// A text over the limit passes as long as it is no longer than the one before, so the user can
// shorten a value that came in too long. With limit 5 and 8 characters present, 7 are accepted and
// 9 refused; from 5, 6 are refused.
QValidator::State FieldLimit::validate(QString& input, int&) const
{
    const int length = measure(input);
    if (length > limit_ && length > measure(accepted_))
        return Invalid;
    // The same idea for characters outside the allowed set: with "0123" allowed and "7" present,
    // "71" passes, as it still has one stranger, and "78" is refused.
    if (!allowed_.isEmpty() && strangers(input) > strangers(accepted_))
        return Invalid;
    return Acceptable;
}

int FieldLimit::measure(const QString& text) const
{
    return unit_ == LimitUnit::GbkBytes ? GbkLength(text) : static_cast<int>(text.size());
}

int FieldLimit::strangers(const QString& text) const
{
    int count = 0;
    for (QChar c : text)
        if (!allowed_.contains(c))
            ++count;
    return count;
}

// Text that GBK can hold is measured in one go; otherwise each character is measured alone. A
// Latin letter, a Chinese character and one GBK lacks give 1 + 2 + 2 = 5.
int GbkLength(const QString& text)
{
    if (const auto gbk = toGbk(text))
        return static_cast<int>(gbk->size());
    int length = 0;
    // UCS-4 keeps a surrogate pair together as one character.
    for (char32_t c : text.toUcs4()) {
        const auto one = toGbk(QString::fromUcs4(&c, 1));
        length += one ? static_cast<int>(one->size()) : UnknownGbkWidth;
    }
    return length;
}

// The first entry for the control wins; a control without an entry gets an empty caption.
QString DesignCaption(std::string_view control)
{
    for (const CaptionText& c : MainCaptionTexts())
        if (control == c.control) {
            QString text = chineseText(c.key);
            if (c.star)
                text += QStringLiteral(" \u2605");
            return text;
        }
    return {};
}

QLabel* MakeLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(DesignCaption(name.toStdString()), parent);
    label->setObjectName(name);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const QString& name, int limit, LimitUnit unit)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // A limit of 0 or less leaves the edit without a validator.
    if (limit > 0)
        edit->setValidator(new FieldLimit(edit, limit, unit));
    return edit;
}

QComboBox* MakeList(QWidget* parent, const QString& name, std::span<const std::string_view> items,
                    int selected)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    for (std::string_view item : items)
        list->addItem(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
    // This has to follow the adding of items, because SelectItem() checks the index against the
    // count.
    SelectItem(list, selected);
    return list;
}

QPushButton* MakeSaveButton(QWidget* page, const char* name)
{
    auto* button = new QPushButton(DesignCaption(name), page);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(SaveButtonRect);
    button->setAutoDefault(true);  // Enter presses the focused button, as Space does
    return button;
}

QGridLayout* MakeGroupGrid(QGroupBox* group)
{
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(8, 4, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    return grid;
}

void SelectItem(QComboBox* list, int index)
{
    // An index outside the list selects nothing, so an unknown value from a device does not pass
    // for a valid choice.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

void SetEditText(QLineEdit* edit, const QString& text)
{
    // QLineEdit would refuse a text its validator finds invalid, so the validator is off while the
    // text is set and an over-long value shows in full. FieldLimit still sees it through
    // textChanged. The QPointer turns null if a slot deletes the validator meanwhile.
    QPointer<const QValidator> limit = edit->validator();
    edit->setValidator(nullptr);
    edit->setText(text);
    edit->setValidator(limit);
}

void SetEditText(QLineEdit* edit, const std::string& utf8)
{
    SetEditText(edit, QString::fromStdString(utf8));
}

void SetGbkText(QLineEdit* edit, const std::string& gbk)
{
    const QString shown = fromGbk(gbk);
    // Both properties are set before the text, so a slot on textChanged that calls GbkText() finds
    // the new pair.
    edit->setProperty(GbkBytesProperty, QByteArray::fromStdString(gbk));
    edit->setProperty(GbkShownProperty, shown);
    SetEditText(edit, shown);
}

std::optional<std::string> GbkText(const QLineEdit* edit)
{
    // Bytes that are not GBK show as U+FFFD; while nobody edits them they go back as they came.
    const QVariant shown = edit->property(GbkShownProperty);
    // The comparison is by text, so an edit that is changed and then typed back also returns the
    // original bytes. An edit never filled by SetGbkText() has no property and is encoded below.
    if (shown.isValid() && shown.toString() == edit->text())
        return edit->property(GbkBytesProperty).toByteArray().toStdString();
    return toGbk(edit->text());
}

// Takes off the star that DesignCaption() adds, with its space, and only at the end of the text.
QString CaptionWithoutStar(const QLabel* label)
{
    QString text = label->text();
    const QString star = QStringLiteral(" \u2605");
    if (text.endsWith(star))
        text.chop(star.size());
    return text;
}

std::string PageReader::text(const QLineEdit* edit) const
{
    return edit->text().toStdString();
}

// An empty result can mean an empty field or a failed one; only the noted fields tell them apart.
std::string PageReader::gbk(const QLineEdit* edit, PageField field)
{
    auto bytes = GbkText(edit);
    if (!bytes) {
        note(field);
        return {};
    }
    return *bytes;
}

// The bytes are returned even when the check fails. A field that fails in gbk() and again here is
// still listed once.
std::string PageReader::login(const QLineEdit* edit, PageField field)
{
    std::string bytes = gbk(edit, field);
    if (!CommandsCarryLogin(bytes))
        note(field);
    return bytes;
}

// badField keeps the first failure and badFields each one once, in order: ModName, Username,
// Username leaves ModName in the one and two entries in the other.
void PageReader::note(PageField field)
{
    if (!badField)
        badField = field;
    if (std::find(badFields.begin(), badFields.end(), field) == badFields.end())
        badFields.push_back(field);
}

}  // namespace p7
