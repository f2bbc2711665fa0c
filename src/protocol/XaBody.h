// SPDX-License-Identifier: GPL-3.0-or-later
// The XA parameter body: the 28 bytes in which XA modules (and XC modules on the serial line)
// keep their settings, and its conversions from and to the XA page's values. The page values are
// held as the page's controls hold them: texts for the edits and the baud rate, item indexes for
// the lists, one flag per option check box.
#pragma once

#include "Unit_ProFun.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace p7 {

inline constexpr std::size_t XaBodyLen = 28;
using XaBody = std::array<std::uint8_t, XaBodyLen>;

// Offsets of the fields in the body.
namespace xa {
inline constexpr std::size_t DeIP = 0;
inline constexpr std::size_t DePort = 4;
inline constexpr std::size_t ModuleIP = 6;
inline constexpr std::size_t ModulePort = 10;
inline constexpr std::size_t Gateway = 12;
inline constexpr std::size_t WorkMode = 16;
inline constexpr std::size_t BaudRate = 17;
inline constexpr std::size_t SerialFormat = 20;
inline constexpr std::size_t DevId = 21;
inline constexpr std::size_t Options = 23;
inline constexpr std::size_t Mask = 24;

// Serial-format byte: bits 0-1 data bits index, bit 2 two stop bits, bit 3 parity on,
// bits 4-5 parity kind (item index of the parity list less one).
inline constexpr std::uint8_t FormatDataBitsMask = 0x03;
inline constexpr int FormatStopShift = 2;
inline constexpr std::uint8_t FormatParityOn = 0x08;
inline constexpr int FormatParityShift = 4;

// Sizes of the XA page's lists.
inline constexpr int WorkModeItems = 4;   // "UDP Mode", "TCP Client", "UDP Server", "TCP Server"
inline constexpr int ParityItems = 5;     // "NONE", "ODD", "EVEN", "MARK", "SPACE"
inline constexpr int DataBitsItems = 4;   // "5" to "8"
inline constexpr int StopBitsItems = 2;   // "1", "2"
inline constexpr int FirstNoDestMode = 2; // "UDP Server" and "TCP Server" have no destination
}  // namespace xa

// One flag per option check box, bit 0 (chk_ConnSendId) to bit 7 (chk_RFC2217).
using XaChecks = std::array<bool, 8>;

// Texts of the XA page's work-mode list (cbb_ModuleWork), in item order.
inline constexpr std::array<std::string_view, xa::WorkModeItems> XaWorkModeItems = {
    "UDP Mode", "TCP Client", "UDP Server", "TCP Server"};

// The XA page's values; the defaults are the page's design values.
struct XaPageValues {
    int ModuleWork = 1;                   // cbb_ModuleWork item index, -1 when none is chosen
    std::string ModuleIP = "192.168.0.7"; // edt_ModuleIP
    std::string Mask = "255.255.255.0";   // edt_Mask
    std::string Gateway = "192.168.0.201";// edt_Gateway
    std::string BaudRate = "115200";      // text of cbb_BaudRate
    int Parity = 0;                       // cbb_P item index
    int DataBits = 3;                     // cbb_D item index
    int StopBits = 0;                     // cbb_S item index
    std::string ModulePort = "201108";    // edt_ModulePort (the design value does not convert)
    std::string DeIP = "192.168.0.201";   // edt_DeIP
    std::string DePort = "8234";          // edt_DePort
    std::string ID = "0";                 // edt_ID
    XaChecks Checks{};                    // chk_ConnSendId ... chk_RFC2217
    bool operator==(const XaPageValues&) const = default;
};

// Item indexes of the parity, data-bits and stop-bits lists into the serial-format byte. Empty
// when an index lies outside its list (nothing chosen, for one).
std::optional<std::uint8_t> EncodeSerialFormat(int parity, int dataBits, int stopBits);

std::uint8_t XAFlagsFromChecks(const XaChecks& checks);
XaChecks XAFlagsToChecks(std::uint8_t options);

// True when the work mode has a destination (edt_DeIP, edt_DePort and their labels enabled).
bool DestFieldsEnabled(int workModeIndex);

// The fields of the body in body order, as a conversion failure names them.
enum class XaField { DeIP, DePort, ModuleIP, ModulePort, Gateway, ModuleWork, BaudRate, SerialFormat, ID, Mask };

// The page into a body, fields in body order; empty at the first field that does not convert.
std::optional<XaBody> EncodeXaBody(const XaPageValues& page);
// The same, naming the first field that does not convert instead.
std::variant<XaBody, XaField> EncodeXaBodyOrField(const XaPageValues& page);

// A body into page values (option flags included). Empty when fewer than 28 bytes are given.
std::optional<XaPageValues> DecodeXaBody(ByteView body);

// The XA page's baud-rate list as designed: item 0 is the custom slot, item 1 the custom entry.
const std::vector<std::string>& XaBaudRateItems();

// Selects the first item whose text is the rate; when none is, writes the rate into item 0 and
// selects that. Returns the selected index.
int ChooseBaudRate(std::vector<std::string>& items, std::string_view rateText);

}  // namespace p7
