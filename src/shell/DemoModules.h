// SPDX-License-Identifier: GPL-3.0-or-later
// The modules "p7sim demo" plays, in one place: the simulator builds them from this table, and the
// tests, the picture tour and anyone who drives the demo find them by it. Module i has the host
// number FirstModuleHost + i on the demo's subnet and the MAC 02 77 00 00 00 <that number>.
#pragma once

#include <QLatin1String>
#include <QString>

#include <iterator>

namespace p7::demo {

struct Module {
    const char* kind;
    const char* name;
    int version;
    const char* password;  // empty: the factory password
    bool cloud;
    const char* note;      // what it shows in the demo
};

inline constexpr Module Modules[] = {
    {"XB", "Demo XB cloud", 2005, "", true, "XB with a cloud block"},
    {"XC", "Demo XC", 2006, "", false, "XC"},
    {"XB", "Demo XB", 2005, "", false, "XB"},
    {"XB", "Old firmware", 2001, "", false, "firmware below 2002: listed as not supported"},
    {"XC", "Password 1234", 2006, "1234", false, "rejects the factory login; its password is 1234"},
};
inline constexpr int ModuleCount = int(std::size(Modules));

// Indexes into Modules, by the part each plays.
enum Index : int { CloudXB = 0, PlainXC = 1, PlainXB = 2, OldFirmware = 3, Locked = 4 };

inline constexpr int FirstModuleHost = 10;
inline constexpr const char* SubnetPrefix = "127.77.";  // the demo takes the first free 127.77.N.0/24

inline constexpr const char* CloudId = "DEMO-CLOUD-0001";
inline constexpr const char* CloudCode = "c0de";
inline constexpr const char* SerialModuleName = "Demo serial XB";

inline int HostOf(int index) { return FirstModuleHost + index; }

// "02 77 00 00 00 10" for the first module.
inline QString MacOf(int index)
{
    return QStringLiteral("02 77 00 00 00 %1").arg(HostOf(index), 2, 10, QLatin1Char('0'));
}

inline QString NameOf(int index) { return QLatin1String(Modules[index].name); }
inline QString PasswordOf(int index) { return QLatin1String(Modules[index].password); }

}  // namespace p7::demo
