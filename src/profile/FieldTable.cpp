// SPDX-License-Identifier: GPL-3.0-or-later
#include "FieldTable.h"

#include "ByteFields.h"
#include "PageValues.h"
#include "ParamLayout.h"

#include <array>
#include <type_traits>

namespace p7::profile::fields {

namespace {

namespace layout = p7::layout;
using p7::TBaseParam;
using p7::TCloudParam;
using p7::TPortParam;

// Holds the constant table that describes the record fields, and leads from an entry to the
// storage it stands for. A caller walks fieldTable or looks a name up with findField, then passes
// the entry to slotOf or readSlot together with the records. The Slot that comes back points into
// those records, so a write through it changes them directly. slotOf may add a cloud record, while
// readSlot reports a missing one and leaves it missing.
constexpr int Word = static_cast<int>(p7::WordMax);
constexpr int Byte = 255;
// The largest 32-bit signed value, 2147483647: the upper end for numbers limited only by the int
// that holds them in the records.
constexpr int MaxInt = 0x7FFFFFFF;
// Labels for the help output; nothing in this file decides by them.
constexpr const char* XbOnly = "XB serial-XB";
constexpr const char* CloudModels = "XB (with --cloud)";

// The initialisers are positional and follow the member order of FieldSpec. The count must match
// the entries, now 12 base, 16 port and 2 cloud: one entry too many does not compile, but one too
// few leaves an entry with a null name and a null member pointer. The group text and the record
// type of the member pointer must agree, because isCloud goes by the text and slotOf by the
// pointer. CloudEnable is a port field in both, despite its name.
const std::array<FieldSpec, 30> Fields = {{
    {"AddrType", "base", Form::Number, 0, 1, false, &TBaseParam::AddrType, {}, "XB XC serial-XB",
     "0 DHCP, 1 static address"},
    {"UpnpPort", "base", Form::Number, 0, Word, false, &TBaseParam::UpnpPort, {}, "XB XC serial-XB", "UPnP port"},
    {"WebPort", "base", Form::Number, 0, Word, false, &TBaseParam::WebPort, {}, "XB XC serial-XB",
     "port of the module's web server"},
    {"StaticIP", "base", Form::IPv4, 0, 0, false, &TBaseParam::StaticIP, {}, "XB XC serial-XB",
     "the module's address when AddrType is 1"},
    {"GatewayIP", "base", Form::IPv4, 0, 0, false, &TBaseParam::GatewayIP, {}, "XB XC serial-XB", "gateway"},
    {"SubnetMask", "base", Form::IPv4, 0, 0, false, &TBaseParam::SubnetMask, {}, "XB XC serial-XB", "subnet mask"},
    {"ModName", "base", Form::Text, 0, layout::BaseModNameLen, false, &TBaseParam::ModName, {},
     "XB XC serial-XB", "module name"},
    {"Username", "base", Form::Login, 0, layout::BaseLoginLen, false, &TBaseParam::Username, {},
     "XB XC serial-XB", "login user the module keeps"},
    {"Password", "base", Form::Login, 0, layout::BaseLoginLen, true, &TBaseParam::Password, {},
     "XB XC serial-XB", "login password the module keeps (secret)"},
    {"DevId", "base", Form::Number, 0, Word, false, &TBaseParam::DevId, {}, "XB XC serial-XB", "device ID"},
    {"Options", "base", Form::Number, 0, Byte, false, &TBaseParam::Options, {}, "XB serial-XB; XC 0-3",
     "option bits, added: 1 send the ID on connecting, 2 the ID with data, 4 RS485, 8 RS422, 16 "
     "restart after 30 failed connections, 32 Link pin, 64 connection index, 128 RFC 2217. On XC "
     "the ID type: 0 none, 1 on connecting, 2 with data, 3 both"},
    {"UserMAC", "base", Form::Mac, 0, 0, false, &TBaseParam::UserMAC, {}, "XB XC serial-XB",
     "the MAC the module answers under; FF FF FF FF FF FF: its own"},
    {"BaudRate", "port", Form::Number, 1, MaxInt, false, &TPortParam::BaudRate, {}, "XB XC serial-XB",
     "baud rate of the serial port"},
    {"DataBits", "port", Form::Number, 5, 8, false, &TPortParam::DataBits, {}, "XB XC serial-XB", "data bits"},
    {"Parity", "port", Form::Number, 1, 5, false, &TPortParam::Parity, {}, "XB XC serial-XB",
     "1 NONE, 2 ODD, 3 EVEN, 4 MARK, 5 SPACE"},
    {"StopBits", "port", Form::Number, 1, 2, false, &TPortParam::StopBits, {}, "XB XC serial-XB", "stop bits"},
    {"FlowControl", "port", Form::Number, 1, 5, false, &TPortParam::FlowControl, p7::FlowControlValues,
     "XB XC serial-XB", "1 none, 3 hardware, 5 RS485"},
    {"LocalPort", "port", Form::Number, 0, Word, false, &TPortParam::LocalPort, {}, "XB XC serial-XB",
     "the module's own port"},
    {"RemotePort", "port", Form::Number, 0, Word, false, &TPortParam::RemotePort, {}, "XB XC serial-XB",
     "port of the connection target"},
    {"RemoteAddr", "port", Form::Text, 0, layout::PortRemoteAddrLen, false, &TPortParam::RemoteAddr, {},
     "XB XC serial-XB", "address or host name of the connection target"},
    {"ModbusTCP", "port", Form::Number, 0, 1, false, &TPortParam::ModbusTCP, {}, "XB XC serial-XB",
     "1 Modbus TCP conversion; only with WorkMode 1 or 3"},
    {"BaudSync", "port", Form::Number, 0, 1, false, &TPortParam::BaudSync, {}, "XB XC serial-XB",
     "1 the baud rate follows the network side (RFC 2217)"},
    {"WorkMode", "port", Form::Number, 0, 4, false, &TPortParam::WorkMode, {}, "XB XC serial-XB",
     "0 UDP, 1 TCP Client, 2 UDP Server, 3 TCP Server, 4 HTTPD Client"},
    {"PackLen", "port", Form::Number, 0, MaxInt, false, &TPortParam::PackLen, {}, "XB XC serial-XB",
     "serial packing length in bytes"},
    {"PackTime", "port", Form::Number, 0, Byte, false, &TPortParam::PackTime, {}, "XB XC serial-XB",
     "serial packing time in ms"},
    {"TcpSvrCount", "port", Form::Number, 1, 8, false, &TPortParam::TcpSvrCount, {}, "XB XC serial-XB",
     "connections accepted as TCP server"},
    {"TcpStyle", "port", Form::Number, 1, 3, false, &TPortParam::TcpStyle, {}, "XB XC serial-XB",
     "TCP server: 1 transparent, 2 by ID (dropped without one), 3 by ID (to all without one)"},
    {"CloudEnable", "port", Form::Number, 0, 1, false, &TPortParam::CloudEnable, {}, XbOnly,
     "1 the module connects to the cloud relay"},
    {"CloudId", "cloud", Form::Text, 0, layout::CloudIdLen, false, &TCloudParam::CloudId, {}, CloudModels,
     "cloud device ID, 20 characters"},
    {"CloudPswd", "cloud", Form::Text, 0, layout::CloudPswdLen, true, &TCloudParam::CloudPswd, {}, CloudModels,
     "cloud communication code, 8 characters (secret)"},
}};

}  // namespace

// The span looks at a constant with static storage, so it and pointers to its entries stay valid
// while the program runs.
std::span<const FieldSpec> fieldTable()
{
    return Fields;
}

// The match is exact and case-sensitive: "ModName" is found, "modname" gives null. Names must stay
// unique across all groups, since the first match is returned.
const FieldSpec* findField(const QString& name)
{
    for (const FieldSpec& f : Fields)
        if (name == QLatin1String(f.name))
            return &f;
    return nullptr;
}

// True for CloudId and CloudPswd, false for CloudEnable, which sits in the port record and exists
// without a cloud record.
bool isCloud(const FieldSpec& f)
{
    // Wrapped so that the texts are compared; two plain const char pointers would compare as
    // addresses.
    return QLatin1String(f.group) == QLatin1String("cloud");
}

// Sets exactly one of the two pointers, number or text, according to the member's type. The
// pointers are good only while r lives and its cloud record is not reset.
Slot slotOf(ModuleRecords& r, const FieldSpec& f)
{
    Slot s;
    // The visitor is compiled once for each pointer type the variant can hold. The branches need
    // if constexpr, because a port member applied to r.base would not compile even in a branch
    // that never runs.
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, int p7::TBaseParam::*>)
                s.number = &(r.base.*member);
            else if constexpr (std::is_same_v<M, std::string p7::TBaseParam::*>)
                s.text = &(r.base.*member);
            else if constexpr (std::is_same_v<M, int p7::TPortParam::*>)
                s.number = &(r.port.*member);
            else if constexpr (std::is_same_v<M, std::string p7::TPortParam::*>)
                s.text = &(r.port.*member);
            else {
                // Only the cloud's string members are left for this branch. A record that is
                // already there is kept, so setting CloudPswd after CloudId does not lose the ID.
                if (!r.cloud)
                    r.cloud = p7::TCloudParam{};
                // The star before r.cloud binds tighter than the member access, so the optional is
                // opened first and the member is then taken from the record inside it.
                s.text = &(*r.cloud.*member);
            }
        },
        f.member);
    return s;
}

// The slot's pointers are not const although r is, so callers must only read through them.
std::optional<Slot> readSlot(const ModuleRecords& r, const FieldSpec& f)
{
    // This test has to come before slotOf, which would otherwise add an empty cloud record to
    // records the caller passed as const, and "no cloud settings" would turn into empty texts.
    if (isCloud(f) && !r.cloud)
        return std::nullopt;
    // The cloud record exists here, so slotOf changes nothing.
    return slotOf(const_cast<ModuleRecords&>(r), f);
}

}  // namespace p7::profile::fields
