// SPDX-License-Identifier: GPL-3.0-or-later
// The modules "p7sim demo" plays, in one place: the simulator builds them from this table, and the
// tests, the picture tour and anyone who drives the demo find them by it. Module i has the MAC
// 02 77 00 00 00 <FirstModuleHost + i> and, on the demo's subnet, the host number FirstModuleHost
// + i, unless it is one of the boxes fresh from the factory, which all answer from FactoryHost.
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
    int sharedHost = 0;    // the host number it shares with others; 0: a number of its own
};

// Where a module fresh from the factory answers on the demo's subnet, as on any other.
inline constexpr int FactoryHost = 250;

inline constexpr Module Modules[] = {
    {"XB", "Demo XB cloud", 2005, "", true, "XB with a cloud block"},
    {"XC", "Demo XC", 2006, "", false, "XC"},
    {"XB", "Demo XB", 2005, "", false, "XB"},
    {"XB", "Old firmware", 2001, "", false, "firmware below 2002: listed as not supported"},
    {"XC", "Password 1234", 2006, "1234", false, "rejects the factory login; its password is 1234"},
    {"XB", "Fresh 1", 2005, "", false, "fresh from the factory: shares the factory address", FactoryHost},
    {"XB", "Fresh 2", 2005, "", false, "fresh from the factory: shares the factory address", FactoryHost},
    {"XB", "Fresh 3", 2005, "", false, "fresh from the factory: shares the factory address", FactoryHost},
};
inline constexpr int ModuleCount = int(std::size(Modules));

// Indexes into Modules, by the part each plays.
enum Index : int { CloudXB = 0, PlainXC = 1, PlainXB = 2, OldFirmware = 3, Locked = 4, Fresh1 = 5, Fresh2 = 6, Fresh3 = 7 };

inline constexpr int FirstModuleHost = 10;
inline constexpr const char* SubnetPrefix = "127.77.";  // the demo takes the first free 127.77.N.0/24

inline constexpr const char* CloudId = "DEMO-CLOUD-0001";
inline constexpr const char* CloudCode = "c0de";
inline constexpr const char* SerialModuleName = "Demo serial XB";
// After a restart (or a factory reset) a demo module answers nothing for this long, as a real
// one takes a second or two.
inline constexpr int RestartMs = 1000;

inline int HostOf(int index)
{
    return Modules[index].sharedHost ? Modules[index].sharedHost : FirstModuleHost + index;
}

// "02 77 00 00 00 10" for the first module; every module's own, also where they share a host.
inline QString MacOf(int index)
{
    return QStringLiteral("02 77 00 00 00 %1").arg(FirstModuleHost + index, 2, 10, QLatin1Char('0'));
}

inline QString NameOf(int index) { return QLatin1String(Modules[index].name); }
inline QString PasswordOf(int index) { return QLatin1String(Modules[index].password); }

}  // namespace p7::demo
