// What a command of the main window may do and where it goes, decided from the device list's
// selected row: which module, from which binding, to which port. No widgets here, so the rules
// are tested on their own and the window only carries them out.
#pragma once

#include "DeviceListModel.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace p7 {

// The module a command addresses: the selected row's values.
struct RowTarget {
    QString ip;
    QString mac;         // as the row shows it: "00 1A 2B 3C 4D 5E"
    QString compactMac;  // as commands take it: "001A2B3C4D5E"
    int kind = 0;
    int ipIndex = 0;     // the binding every command to it is sent from
};

std::optional<RowTarget> TargetOf(const DeviceRow* row);

// What a click on a row does.
enum class ReadCommand {
    None,          // nothing more than the read line
    Incompatible,  // a module of another family: the pane hides, a red line says so
    Read,          // the read command to ReadPort()
};
ReadCommand ReadCommandFor(int kind);
// XB modules are read on the search port, XC modules on their own command port.
std::uint16_t ReadPort(int kind);

}  // namespace p7
