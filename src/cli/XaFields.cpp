// SPDX-License-Identifier: GPL-3.0-or-later
#include "XaFields.h"

#include "CtlContext.h"
#include "CtlOutput.h"
#include "CtlTexts.h"

#include "ByteFields.h"
#include "PageValues.h"

#include <array>

namespace p7ctl {

namespace {

// Turns field names and typed texts into members of an XA page and back into JSON. The Fields
// table drives it: assignXaField looks a name up there and lets the row's XaForm choose the check
// and the way the value is stored, while the help text and the JSON list print the same rows.
// xaBodyToJson is the way back but names its keys by hand, so a new field needs a row in the table
// and a line there, and a case in the switch when its form is new. No state is kept between calls.
enum class XaForm { IPv4, Word, WorkMode, Baud, Parity, DataBits, StopBits, Options };

// One row of the table. The member pointer is applied to a page with page.*, and only by the IPv4,
// Word and Baud cases; Options has null here as well, so its case must not use it.
struct XaField {
    const char* name;
    XaForm form;
    std::string p7::XaPageValues::*text;  // null for the list fields
    // Display text only. The limits that count are those in assignXaField, so a changed range has
    // to be changed in both places.
    const char* values;
    const char* meaning;
};

// The row order is the order of the help and of the JSON list. The size is written out: a row
// removed without lowering 13 would leave a last entry with null texts.
const std::array<XaField, 13> Fields = {{
    {"DeIP", XaForm::IPv4, &p7::XaPageValues::DeIP, "a.b.c.d", "destination address (UDP, TCP Client)"},
    {"DePort", XaForm::Word, &p7::XaPageValues::DePort, "0-65535", "destination port"},
    {"ModuleIP", XaForm::IPv4, &p7::XaPageValues::ModuleIP, "a.b.c.d", "the module's address"},
    {"ModulePort", XaForm::Word, &p7::XaPageValues::ModulePort, "0-65535", "the module's own port"},
    {"Gateway", XaForm::IPv4, &p7::XaPageValues::Gateway, "a.b.c.d", "gateway"},
    {"WorkMode", XaForm::WorkMode, nullptr, "0-3", "0 UDP, 1 TCP Client, 2 UDP Server, 3 TCP Server"},
    {"BaudRate", XaForm::Baud, &p7::XaPageValues::BaudRate, "0-16777215", "baud rate of the serial port"},
    {"Parity", XaForm::Parity, nullptr, "NONE ODD EVEN MARK SPACE", "parity"},
    {"DataBits", XaForm::DataBits, nullptr, "5-8", "data bits"},
    {"StopBits", XaForm::StopBits, nullptr, "1-2", "stop bits"},
    {"ID", XaForm::Word, &p7::XaPageValues::ID, "0-65535", "device ID"},
    {"Options", XaForm::Options, nullptr, "0-255", "option bits, as the Options of XB"},
    {"Mask", XaForm::IPv4, &p7::XaPageValues::Mask, "a.b.c.d", "subnet mask"},
}};

constexpr int MaxWord = static_cast<int>(p7::WordMax);
constexpr int MaxBaud24 = static_cast<int>(p7::Baud24Max);
constexpr int MaxOptions = 255;
// The page keeps the index of a list item, not the number itself; this is the number that index 0
// stands for.
constexpr int LowestDataBits = p7::DataBitsOfItem0;
constexpr int LowestStopBits = p7::StopBitsOfItem0;

// Exact and case-sensitive, so "deip" is not found. The pointer leads into the constant table and
// stays valid for the whole run; null means an unknown name.
const XaField* find(const QString& name)
{
    for (const XaField& f : Fields)
        if (name == QLatin1String(f.name))
            return &f;
    return nullptr;
}

// Decimal only, with blanks around it allowed; empty text, trailing characters or a value out of
// range give nothing.
std::optional<int> number(const QString& text, int min, int max)
{
    bool ok = false;
    // Parsed in 64 bits so that a number too large for int reaches the range check with its real
    // value: 4294967296 is refused, not wrapped to 0.
    const qlonglong n = text.trimmed().toLongLong(&ok, 10);
    if (!ok || n < min || n > max)
        return std::nullopt;
    return static_cast<int>(n);
}

// Quotes the value as it was typed, before trimming, and passes it through terminalSafe because it
// ends up on the user's terminal.
QString rangeError(const XaField& f, const QString& value, int min, int max)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(f.name),
                                        profileText(ProfileText::NotANumber).arg(terminalSafe(value)).arg(min).arg(max));
}

}  // namespace

bool isXaField(const QString& name)
{
    return find(name) != nullptr;
}

// The page is changed only after the value has passed its check, so a refused value leaves the old
// one in place.
std::optional<QString> assignXaField(p7::XaPageValues& page, const QString& name,
                                     const QString& value)
{
    const XaField* f = find(name);
    // An unknown name is still raw input and goes through terminalSafe; further down the name
    // equals one from the table and is used as it is.
    if (!f)
        return QStringLiteral("%1: %2").arg(terminalSafe(name), profileText(ProfileText::NoSuchField));
    switch (f->form) {
    case XaForm::IPv4: {
        // Four parts, as every address p7ctl takes: the page's shorter forms fill the missing
        // parts with zeros nobody typed.
        const auto address = fourPartAddress(value);
        if (!address)
            return QStringLiteral("%1: %2").arg(name, profileText(ProfileText::NotAnAddress).arg(terminalSafe(value)));
        page.*(f->text) = address->toStdString();
        return std::nullopt;
    }
    case XaForm::Word:
    case XaForm::Baud: {
        // The two forms differ only in their upper limit: 115200 is accepted as BaudRate and
        // refused as DePort.
        const int max = f->form == XaForm::Word ? MaxWord : MaxBaud24;
        auto n = number(value, 0, max);
        if (!n)
            return rangeError(*f, value, 0, max);
        // Written anew from the number, so " 0080 " is stored as "80".
        page.*(f->text) = std::to_string(*n);
        return std::nullopt;
    }
    case XaForm::WorkMode: {
        auto n = number(value, 0, p7::xa::WorkModeItems - 1);
        if (!n)
            return rangeError(*f, value, 0, p7::xa::WorkModeItems - 1);
        page.ModuleWork = *n;
        return std::nullopt;
    }
    case XaForm::Parity: {
        // Blanks and case do not matter: " even " matches EVEN.
        const std::string text = value.trimmed().toUpper().toStdString();
        for (std::size_t i = 0; i < p7::ParityItems.size(); ++i)
            if (text == p7::ParityItems[i]) {
                page.Parity = static_cast<int>(i);
                return std::nullopt;
            }
        return QStringLiteral("%1: %2").arg(name, ctlText(CtlText::NotAParity).arg(terminalSafe(value)));
    }
    case XaForm::DataBits: {
        // The highest value follows from the item count: from 5 with four items it is 5 + 4 - 1 =
        // 8.
        const int max = LowestDataBits + p7::xa::DataBitsItems - 1;
        auto n = number(value, LowestDataBits, max);
        if (!n)
            return rangeError(*f, value, LowestDataBits, max);
        // Back to the item index: 8 data bits are stored as 3 when the list starts at 5.
        page.DataBits = *n - LowestDataBits;
        return std::nullopt;
    }
    case XaForm::StopBits: {
        const int max = LowestStopBits + p7::xa::StopBitsItems - 1;
        auto n = number(value, LowestStopBits, max);
        if (!n)
            return rangeError(*f, value, LowestStopBits, max);
        page.StopBits = *n - LowestStopBits;
        return std::nullopt;
    }
    case XaForm::Options: {
        auto n = number(value, 0, MaxOptions);
        if (!n)
            return rangeError(*f, value, 0, MaxOptions);
        // The range check above keeps the number within 8 bits, so the cast loses nothing.
        page.Checks = p7::XAFlagsToChecks(static_cast<std::uint8_t>(*n));
        return std::nullopt;
    }
    }
    return std::nullopt;
}

QJsonObject xaBodyToJson(const p7::XaPageValues& page)
{
    // Text that is empty or no number becomes 0, since toInt reports its failure only through a
    // flag that is not asked for here.
    auto asNumber = [](const std::string& text) { return QString::fromStdString(text).toInt(); };
    // An index outside the list gives an empty text instead of a read past the array.
    auto item = [](const auto& items, int index) {
        return index >= 0 && static_cast<std::size_t>(index) < items.size()
                   ? QString::fromStdString(std::string(items[index]))
                   : QString();
    };
    QJsonObject o;
    o.insert("DeIP", QString::fromStdString(page.DeIP));
    o.insert("DePort", asNumber(page.DePort));
    o.insert("ModuleIP", QString::fromStdString(page.ModuleIP));
    o.insert("ModulePort", asNumber(page.ModulePort));
    o.insert("Gateway", QString::fromStdString(page.Gateway));
    o.insert("WorkMode", page.ModuleWork);
    o.insert("BaudRate", asNumber(page.BaudRate));
    o.insert("Parity", item(p7::ParityItems, page.Parity));
    // Reverses the subtraction in assignXaField: index 3 becomes 8 again when the list starts at
    // 5.
    o.insert("DataBits", page.DataBits + LowestDataBits);
    o.insert("StopBits", page.StopBits + LowestStopBits);
    o.insert("ID", asNumber(page.ID));
    o.insert("Options", p7::XAFlagsFromChecks(page.Checks));
    o.insert("Mask", QString::fromStdString(page.Mask));
    return o;
}

QString xaFieldsHelp()
{
    // A negative width pads on the right. The longest values text, "NONE ODD EVEN MARK SPACE", has
    // 24 characters, so 25 keeps the last column aligned.
    QString text = QStringLiteral("%1 %2 %3\n")
                       .arg(QStringLiteral("Field"), -12)
                       .arg(QStringLiteral("Values"), -25)
                       .arg(QStringLiteral("Meaning"));
    for (const XaField& f : Fields)
        text += QStringLiteral("%1 %2 %3\n")
                    .arg(QLatin1String(f.name), -12)
                    .arg(QLatin1String(f.values), -25)
                    .arg(QLatin1String(f.meaning));
    return text;
}

QJsonArray xaFieldsJson()
{
    QJsonArray out;
    for (const XaField& f : Fields)
        out.append(QJsonObject{{"name", QLatin1String(f.name)},
                               {"values", QLatin1String(f.values)},
                               {"meaning", QLatin1String(f.meaning)}});
    return out;
}

}  // namespace p7ctl
