// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageTerms.h"

#include "PageFields.h"
#include "PageValues.h"
#include "ParamPane.h"
#include "ProfilePreview.h"
#include "UiText.h"
#include "WindowTexts.h"
#include "XbPage.h"
#include "XcPage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include <algorithm>
#include <optional>

namespace p7 {

namespace {

// Turns a record field's name and JSON value into the words the XB or XC page shows for them.
// caption() and value() settle a few special names first, then map the name to a PageField and
// read the page's own labels, boxes and lists. Nothing is cached, so each answer follows the
// page's current texts, and asking can build a page that was not built yet. A name with no
// PageField falls back to the record's own name and the plain value.
constexpr PageField FirstField = PageField::AddrType;
constexpr PageField LastField = PageField::CloudPswd;

std::optional<PageField> pageFieldOf(const QString& name)
{
    // Walks the enum as integers, so a field declared outside FirstField and LastField is not
    // found.
    for (int f = int(FirstField); f <= int(LastField); ++f) {
        const std::string_view record = RecordFieldName(PageField(f));
        if (name == QLatin1String(record.data(), qsizetype(record.size())))
            return PageField(f);
    }
    return std::nullopt;
}

// The item a list shows for a record's value, or -1.
int itemOf(PageField field, int value)
{
    switch (field) {
    case PageField::AddrType: return value == AddrTypeStatic ? 1 : value == AddrTypeDhcp ? 0 : -1;
    // The distance from item 0's value is the index. It can be negative or past the end; value()
    // checks both against the list.
    case PageField::Parity: return value - ParityOfItem0;
    case PageField::DataBits: return value - DataBitsOfItem0;
    case PageField::StopBits: return value - StopBitsOfItem0;
    case PageField::FlowControl: {
        // Flow control values need not be consecutive, so the position in the table is the item.
        const auto* at = std::find(FlowControlValues.begin(), FlowControlValues.end(), value);
        return at == FlowControlValues.end() ? -1 : int(at - FlowControlValues.begin());
    }
    case PageField::WorkMode:
    case PageField::ModbusTCP: return value;
    case PageField::TCPSvrCount: return value - TcpSvrCountOfItem0;
    case PageField::TCPStyle: return value - TcpStyleOfItem0;
    default: return -1;
    }
}

// The three lists of the serial format share one label, "Parity/Data/Stop": each takes its part.
int formatPart(PageField field)
{
    // The result indexes the label split at its slashes; -1 means the field has a label of its
    // own.
    return field == PageField::Parity ? 0 : field == PageField::DataBits ? 1 : field == PageField::StopBits ? 2 : -1;
}

QString findText(const QWidget* page, const QString& name)
{
    // Buttons are tried before group boxes; a name that is neither gives an empty string.
    if (const auto* box = page->findChild<QAbstractButton*>(name))
        return box->text();
    if (const auto* group = page->findChild<QGroupBox*>(name))
        return group->title();
    return {};
}

}  // namespace

// Any kind but KindXC becomes KindXB, so a profile without a kind still gets a page to take words
// from.
PageTerms::PageTerms(ParamPane* pane, int kind) : pane_(pane), kind_(kind == KindXC ? KindXC : KindXB) {}

QWidget* PageTerms::page() const
{
    // Both getters build the page on first use, so this is not null. The casts give the two
    // branches one type.
    return kind_ == KindXC ? static_cast<QWidget*>(pane_->xcPage()) : static_cast<QWidget*>(pane_->xbPage());
}

QString PageTerms::caption(const QString& group, const QString& name) const
{
    const bool xc = kind_ == KindXC;
    if (name == QLatin1String("Options"))
        return xc ? static_cast<XcPage*>(page())->fieldCaption(PageField::IdType) : windowText(WindowText::OptionsCaption);
    if (name == QLatin1String("BaudSync"))
        return findText(page(), xc ? QStringLiteral("chk_RFC22170XC") : QStringLiteral("chk_RFC22170"));
    // Read from the XB page even when the kind is XC.
    if (name == QLatin1String("CloudEnable")) {
        const QString title = findText(pane_->xbPage(), QStringLiteral("rzgrpbxCloudEnXB"));
        return title.isEmpty() ? name : title;
    }
    const auto field = pageFieldOf(name);
    if (!field)
        return group + QLatin1Char('.') + name;
    QString text = xc ? static_cast<XcPage*>(page())->fieldCaption(*field)
                      : pane_->xbPage()->fieldCaption(*field);
    // "Parity/Data/Stop" gives "Data" for DataBits, part 1. A caption that does not split into
    // exactly three stays whole.
    if (const int part = formatPart(*field); part >= 0) {
        const QStringList parts = text.split(QLatin1Char('/'));
        if (parts.size() == 3)
            text = parts[part];
    }
    // Without the colon a label ends in.
    text = text.trimmed();
    // 0xFF1A is the full-width colon of Chinese captions.
    if (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))
        text.chop(1);
    return text.isEmpty() ? group + QLatin1Char('.') + name : text;
}

QString PageTerms::value(const QString&, const QString& name, const QJsonValue& value) const
{
    if (!value.isDouble())
        return previewValue(value);
    const int number = value.toInt();
    if (name == QLatin1String("BaudSync") || name == QLatin1String("CloudEnable"))
        return windowText(number != 0 ? WindowText::ValueOn : WindowText::ValueOff);
    if (name == QLatin1String("Options") && kind_ == KindXB) {
        // The ticked option boxes by their captions.
        QStringList ticked;
        // The order is the bit order: a value of 5 has bits 0 and 2 set and lists ConnSendId and
        // RS485. Bits above 7 are not shown.
        const char* boxes[] = {"rzchckbx_ConnSendId", "rzchckbx_DataWithId", "rzchckbx_RS485", "rzchckbx_RS422",
                               "rzchckbx_Reset", "rzchckbx_Link", "rzchckbx_Index", "rzchckbx_RFC2217"};
        for (int bit = 0; bit < 8; ++bit)
            if (number & (1 << bit))
                ticked << findText(page(), QLatin1String(boxes[bit])).simplified();
        return ticked.isEmpty() ? windowText(WindowText::ValueNone) : ticked.join(QStringLiteral(", "));
    }
    const auto field = pageFieldOf(name);
    if (!field)
        return previewValue(value);
    const std::string_view control = ControlName(*field, DevKind(kind_));
    const auto* list = page()->findChild<QComboBox*>(QLatin1String(control.data(), qsizetype(control.size())));
    const int item = itemOf(*field, number);
    // A number is shown as it is when the page has no such list or the list has no such item: with
    // three items, 3 and -1 both end here. Baud rates are already readable numbers.
    if (!list || *field == PageField::BaudRate || item < 0 || item >= list->count())
        return previewValue(value);
    return list->itemText(item);
}

}  // namespace p7
