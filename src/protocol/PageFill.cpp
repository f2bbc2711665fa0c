// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageFill.h"

#include "BlockWriter.h"
#include "ParamBlocks.h"

#include <string>

namespace p7 {

using blocks::itemIndex;

namespace {

std::string decimal(int value)
{
    return std::to_string(value);
}

void fillBase(BasePageValues& page, const TBaseParam& base)
{
    page.AddrType = base.AddrType != 0 ? AddrTypeStatic : AddrTypeDhcp;
    page.LocationURLPort = decimal(base.UpnpPort);
    page.HTTPServerPort = decimal(base.WebPort);
    page.StaticIP = base.StaticIP;
    page.GatewayIP = base.GatewayIP;
    page.SubnetMask = base.SubnetMask;
    page.ModName = base.ModName;
    page.Username = base.Username;
    page.Password = base.Password;
    page.Id3 = decimal(base.DevId);
    page.UserMAC = base.UserMAC;
}

void fillPort(PortPageValues& page, const TPortParam& port)
{
    page.BaudRate = decimal(port.BaudRate);
    page.DataBits = itemIndex(port.DataBits - DataBitsOfItem0, DataBitsItems);
    page.Parity = itemIndex(port.Parity - ParityOfItem0, ParityItems);
    // The stop-bits list is searched by text: the first item reading the number.
    page.StopBits = -1;
    for (std::size_t i = 0; i < StopBitsItems.size(); ++i)
        if (StopBitsItems[i] == decimal(port.StopBits)) {
            page.StopBits = static_cast<int>(i);
            break;
        }
    // A flow control the list does not know shows no item, so that a build keeps it.
    page.FlowControl = NoItem;
    for (std::size_t i = 0; i < FlowControlValues.size(); ++i)
        if (FlowControlValues[i] == port.FlowControl)
            page.FlowControl = static_cast<int>(i);
    page.LocalPort = decimal(port.LocalPort);
    page.RemotePort = decimal(port.RemotePort);
    page.RemoteIP = port.RemoteAddr;
    page.ModbusTCP = itemIndex(port.ModbusTCP, ModbusTCPItems);
    // A Modbus bit that the work mode ignores cannot be shown as an item: an item would be
    // written as a clear bit.
    if (port.ModbusTCP != 0 && !WorkModeUsesModbus(port.WorkMode))
        page.ModbusTCP = NoItem;
    if (port.BaudSync == 0 || port.BaudSync == 1)
        page.BaudSync = port.BaudSync == 1;
    page.WorkMode = itemIndex(port.WorkMode, WorkModeItems);
    page.UARTLength = decimal(port.PackLen);
    page.UARTTime = decimal(port.PackTime);
    page.TCPSvrCount = itemIndex(port.TcpSvrCount - TcpSvrCountOfItem0, TcpSvrCountItems);
    page.TCPStyle = itemIndex(port.TcpStyle - TcpStyleOfItem0, TcpStyleItems);
}

}  // namespace

void FillXbPage(XbPageValues& page, const TBaseParam& base, const TarrComParam& ports)
{
    fillBase(page.Base, base);
    page.Checks = FlagsToRzChecks(base.Options);
    if (ports.size() != 1)
        return;
    fillPort(page.Port, ports.front());
    page.CloudEnable = ports.front().CloudEnable == 1;
}

void FillXbPageCloud(XbPageValues& page, const TarrCloudParam& clouds)
{
    if (clouds.size() != 1)
        return;
    page.CloudId = clouds.front().CloudId;
    page.CloudPswd = clouds.front().CloudPswd;
}

void FillXcPage(XcPageValues& page, const TBaseParam& base, const TarrComParam& ports)
{
    fillBase(page.Base, base);
    page.IdType = decimal(base.Options);
    if (ports.size() == 1)
        fillPort(page.Port, ports.front());
}

}  // namespace p7
