// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageField.h"

#include <cstddef>
#include <iterator>

namespace p7 {

namespace {

// Maps each page field to the name of the record field it stands for. The table is indexed
// directly by the enum's value, and a compile-time check holds its rows to the enum's order, so
// the lookup needs no search.
struct FieldNames {
    PageField field;
    std::string_view record;
};

constexpr FieldNames Names[] = {
    {PageField::BlockLength, ""},
    {PageField::AddrType, "AddrType"},
    {PageField::LocationURLPort, "UpnpPort"},
    {PageField::HTTPServerPort, "WebPort"},
    {PageField::StaticIP, "StaticIP"},
    {PageField::GatewayIP, "GatewayIP"},
    {PageField::SubnetMask, "SubnetMask"},
    {PageField::ModName, "ModName"},
    {PageField::Username, "Username"},
    {PageField::Password, "Password"},
    {PageField::Id3, "DevId"},
    {PageField::IdType, "IdType"},
    {PageField::UserMAC, "UserMAC"},
    {PageField::BaudRate, "BaudRate"},
    {PageField::DataBits, "DataBits"},
    {PageField::Parity, "Parity"},
    {PageField::StopBits, "StopBits"},
    {PageField::FlowControl, "FlowControl"},
    {PageField::LocalPort, "LocalPort"},
    {PageField::RemotePort, "RemotePort"},
    {PageField::RemoteIP, "RemoteAddr"},
    {PageField::ModbusTCP, "ModbusTCP"},
    {PageField::WorkMode, "WorkMode"},
    {PageField::UARTLength, "PackLen"},
    {PageField::UARTTime, "PackTime"},
    {PageField::TCPSvrCount, "TcpSvrCount"},
    {PageField::TCPStyle, "TcpStyle"},
    {PageField::CloudId, "CloudId"},
    {PageField::CloudPswd, "CloudPswd"},
};

// Row i must hold the field whose value is i: with ModName and Username swapped, the check fails
// at row 7. The row count is measured against CloudPswd, so that must stay the last enumerator.
constexpr bool namesInFieldOrder()
{
    for (std::size_t i = 0; i < std::size(Names); ++i)
        if (static_cast<std::size_t>(Names[i].field) != i)
            return false;
    return std::size(Names) == static_cast<std::size_t>(PageField::CloudPswd) + 1;
}
static_assert(namesInFieldOrder(), "Names must list every PageField in declaration order");

}  // namespace

std::string_view RecordFieldName(PageField field)
{
    // There is no range check, so field must be a declared enumerator. BlockLength gives an empty
    // name. The view points at a string literal and stays valid for the whole run.
    return Names[static_cast<std::size_t>(field)].record;
}

}  // namespace p7
