// SPDX-License-Identifier: GPL-3.0-or-later
#include "XaBody.h"

#include "ByteFields.h"


namespace p7 {

namespace {

// Converts between the values of the XA page and the bytes of its parameter body. Encoding checks
// each value before storing it and gives up at the first that does not fit, whereas decoding
// checks only the length and takes the bytes as they come. The serial-format byte and the option
// byte have their own packing helpers, which the body encoder calls. The baud-rate list at the end
// is separate: one function supplies the designed items, the other selects or inserts a rate in a
// caller's own list.
std::string decimal(std::optional<std::int32_t> value)
{
    return std::to_string(value.value_or(0));
}

}  // namespace

std::optional<std::uint8_t> EncodeSerialFormat(int parity, int dataBits, int stopBits)
{
    if (parity < 0 || parity >= xa::ParityItems || dataBits < 0 || dataBits >= xa::DataBitsItems ||
        stopBits < 0 || stopBits >= xa::StopBitsItems)
        return std::nullopt;
    // Parity 2, data bits 3 and stop bits 0 give 3 | 0 | 8 | (1 << 4) = 0x1B.
    unsigned format = static_cast<unsigned>(dataBits) |
                      (static_cast<unsigned>(stopBits) << xa::FormatStopShift);
    // Parity 0 leaves the parity bits clear; subtracting one lets items 1 to 4 fit the two kind
    // bits as 0 to 3.
    if (parity != 0)
        format |= xa::FormatParityOn | (static_cast<unsigned>(parity - 1) << xa::FormatParityShift);
    return static_cast<std::uint8_t>(format);
}

std::uint8_t XAFlagsFromChecks(const XaChecks& checks)
{
    unsigned options = 0;
    // The array index is the bit number, so flags 0 and 2 alone give 0x05.
    for (std::size_t bit = 0; bit < checks.size(); ++bit)
        if (checks[bit])
            options |= 1u << bit;
    return static_cast<std::uint8_t>(options);
}

XaChecks XAFlagsToChecks(std::uint8_t options)
{
    XaChecks checks{};
    for (std::size_t bit = 0; bit < checks.size(); ++bit)
        checks[bit] = (options >> bit) & 1u;
    return checks;
}

bool DestFieldsEnabled(int workModeIndex)
{
    // Only the upper bound is tested, so -1 (no mode chosen) also gives true.
    return workModeIndex < xa::FirstNoDestMode;
}

std::variant<XaBody, XaField> EncodeXaBodyOrField(const XaPageValues& page)
{
    XaBody body{};
    auto number = [](const std::string& text) { return ParseDecimal(text).value_or(-1); };
    // Fields in body order; a word or baud writer refuses -1, so a text that is no number stops
    // the body like a number out of range does.
    if (!PutIPv4Reversed(body, page.DeIP, xa::DeIP))
        return XaField::DeIP;
    if (!PutWordLE(body, number(page.DePort), xa::DePort))
        return XaField::DePort;
    if (!PutIPv4Reversed(body, page.ModuleIP, xa::ModuleIP))
        return XaField::ModuleIP;
    if (!PutWordLE(body, number(page.ModulePort), xa::ModulePort))
        return XaField::ModulePort;
    if (!PutIPv4Reversed(body, page.Gateway, xa::Gateway))
        return XaField::Gateway;
    // The limit is what a byte holds, not the list size, so a mode of 4 or more that DecodeXaBody
    // took from a module can be written back; -1 is refused.
    if (page.ModuleWork < 0 || page.ModuleWork > 0xFF)
        return XaField::ModuleWork;
    body[xa::WorkMode] = static_cast<std::uint8_t>(page.ModuleWork);
    if (!PutBaud24(body, number(page.BaudRate), xa::BaudRate))
        return XaField::BaudRate;
    const auto format = EncodeSerialFormat(page.Parity, page.DataBits, page.StopBits);
    if (!format)
        return XaField::SerialFormat;
    body[xa::SerialFormat] = *format;
    // The ID goes high byte first, unlike the two ports, and DecodeXaBody reads it back with the
    // matching flag.
    if (!PutWordBE(body, number(page.ID), xa::DevId))
        return XaField::ID;
    body[xa::Options] = XAFlagsFromChecks(page.Checks);
    if (!PutIPv4Reversed(body, page.Mask, xa::Mask))
        return XaField::Mask;
    return body;
}

std::optional<XaBody> EncodeXaBody(const XaPageValues& page)
{
    auto body = EncodeXaBodyOrField(page);
    if (const XaBody* b = std::get_if<XaBody>(&body))
        return *b;
    return std::nullopt;
}

std::optional<XaPageValues> DecodeXaBody(ByteView body)
{
    // Every offset used below ends within 28 bytes (the mask is 24 to 27); extra bytes are
    // ignored.
    if (body.size() < XaBodyLen)
        return std::nullopt;
    XaPageValues page;
    page.DeIP = BytesLEToIPText(body.subspan(xa::DeIP, 4));
    page.DePort = decimal(BytesToInt(body.subspan(xa::DePort), 2, true));
    page.ModuleIP = BytesLEToIPText(body.subspan(xa::ModuleIP, 4));
    page.ModulePort = decimal(BytesToInt(body.subspan(xa::ModulePort), 2, true));
    page.Gateway = BytesLEToIPText(body.subspan(xa::Gateway, 4));
    page.ModuleWork = body[xa::WorkMode];
    page.BaudRate = decimal(BytesToInt(body.subspan(xa::BaudRate), static_cast<int>(Baud24Len), true));
    const std::uint8_t format = body[xa::SerialFormat];
    page.Parity = GetParityCode(format);
    page.DataBits = GetDataBitsCode(format);
    page.StopBits = GetStopBitsCode(format);
    page.ID = decimal(BytesToInt(body.subspan(xa::DevId), 2, false));
    page.Checks = XAFlagsToChecks(body[xa::Options]);
    page.Mask = BytesLEToIPText(body.subspan(xa::Mask, 4));
    return page;
}

const std::vector<std::string>& XaBaudRateItems()
{
    // "115200" stands at items 0 and 12, so a search from the front finds item 0 until
    // ChooseBaudRate overwrites that one.
    static const std::vector<std::string> items = {
        "115200", "自定义", "300",   "600",   "1200",   "2400",   "4800",  "9600",
        "14400",  "19200",  "38400", "57600", "115200", "230400", "460800"};
    return items;
}

int ChooseBaudRate(std::vector<std::string>& items, std::string_view rateText)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == rateText)
            return static_cast<int>(i);
    // Gives an empty list the slot that the next assignment needs.
    if (items.empty())
        items.emplace_back();
    items[0] = std::string(rateText);
    return 0;
}

}  // namespace p7
