// SPDX-License-Identifier: GPL-3.0-or-later
// Which module gets which address, before anything is sent: a range handed out in the order the
// modules are listed, or a plan file of MAC and address (and name) rows. An address a found
// module already answers from, this computer's own, or one a host on the LAN answers for is
// skipped with its reason; a plan row whose MAC did not answer is listed, never guessed. The
// preview of the window and p7ctl assign both show a plan's entries as they are.
#pragma once

#include "AddressRules.h"
#include "Ipv4.h"
#include "Module.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace p7 {

// What every module gets besides its own address.
struct AddressSettings {
    bool dhcp = false;
    Ipv4Address first;  // a range's first address (static)
    std::uint32_t mask = 0xFFFFFF00u;
    bool keepMask = false;               // a plan without a mask: each module keeps its own mask
    std::optional<Ipv4Address> gateway;  // none: each module keeps its own
    AddressScope scope;                  // loopback: the demo's and the tests' modules
    Ipv4Subnet subnet() const { return Ipv4Subnet(first, mask); }
};

// The settings from what was typed; firstText is not needed with DHCP or with a plan file
// (withRange false). With a plan file an empty mask keeps each module's own mask and gateway.
// The reason in words when something is wrong.
std::variant<AddressSettings, QString> ParseAddressSettings(const QString& firstText, const QString& maskText,
                                                            const QString& gatewayText, bool dhcp, bool withRange,
                                                            AddressScope scope = {});

// What the network holds already: the modules a search found, this computer's addresses, and
// the addresses a LAN host answered for (the probe's), as address values.
struct AddressUse {
    std::vector<Module> found;
    QSet<quint32> pcAddresses;
    QSet<quint32> lanAnswers;
};

// One line of a plan file.
struct PlanRow {
    int line = 0;
    MacAddress mac;
    Ipv4Address address;
    QString name;  // empty: kept
    std::optional<std::uint32_t> mask;   // none: the settings' (or the module's own)
    std::optional<Ipv4Address> gateway;  // none: the settings' (or the module's own)
};

enum class PlanEntryKind {
    Assign,          // the module gets the address (none with DHCP)
    SkippedAddress,  // an address of the range nobody gets: the reason says why
    SkippedModule,   // a module that gets nothing: the reason says why
    NotFound,        // a plan row whose MAC no module answers under
    NotSelected,     // a plan row for a module found but not chosen: it gets nothing
    LeftAlone,       // a chosen module no row of the plan names: it gets nothing
    Unchanged,       // the row asks for what the module has already: nothing to write
};

// In which order the modules get their addresses, are written and are listed: the order they
// are handed in (the window's list; the MACs named, or a plan's rows when none is named), or by
// MAC (p7ctl's default).
enum class PlanOrder { Given, Mac };

struct PlanEntry {
    PlanEntryKind kind = PlanEntryKind::Assign;
    Module module;    // Assign, SkippedModule
    MacAddress mac;   // NotFound: the plan's MAC
    QString address;  // Assign: the new address (empty with DHCP); SkippedAddress, NotFound: that one
    QString name;     // a plan's name for the module (empty: kept)
    QString reason;   // why it is skipped, in words
    int line = 0;     // the plan file's line
    QString mask = {};     // Assign (static): the mask it gets; empty: it keeps its own
    QString gateway = {};  // Assign (static): the gateway it gets; empty: it keeps its own

    // The name it has after the entry (the plan's, or its own when the plan names none).
    QString nameToBe() const { return name.isEmpty() ? module.nameText() : name; }
    // An Assign that gives the module another name.
    bool renames() const { return kind == PlanEntryKind::Assign && !name.isEmpty() && name != module.nameText(); }
};

struct AddressPlan {
    AddressSettings settings;
    std::vector<PlanEntry> entries;  // in preview order

    // The entries that write a module, in order.
    std::vector<PlanEntry> assignments() const;
    // New addresses of the plan that are not in probed yet, as values.
    QList<quint32> unprobed(const QSet<quint32>& probed) const;
};

// The range from settings.first, one address per module in the order asked, skipping what use
// says is taken. Modules this program does not configure are skipped; so are the last ones when
// the subnet runs out.
AddressPlan PlanRange(const std::vector<Module>& modules, const AddressSettings& settings, const AddressUse& use,
                      PlanOrder order = PlanOrder::Given);

// The plan file's rows on the modules found (use.found). With chosen modules the plan acts on
// them alone: a row for another module is listed as not selected, a chosen module without a row
// as left alone. Given without chosen modules: the file's order. Else the entries that act on a
// module come first (Given: the chosen modules' order; Mac: by MAC), then the rows that act on
// none, in the file's order.
AddressPlan PlanFromRows(const std::vector<PlanRow>& rows, const AddressSettings& settings, const AddressUse& use,
                         const std::optional<std::vector<Module>>& chosen = std::nullopt,
                         PlanOrder order = PlanOrder::Given);

// A plan file: CSV of mac,ip[,name[,mask[,gateway]]] (a header line naming the columns is allowed, as the
// results window's export has: its MAC and address columns are taken), comma, semicolon or tab
// separated, quotes as RFC 4180. Every row's error, each naming its line; no rows then.
inline constexpr qsizetype MaxPlanBytes = 1024 * 1024;
std::variant<std::vector<PlanRow>, QStringList> ParsePlanFile(const QByteArray& bytes);
// A plan file's bytes for ParsePlanFile, read no further than one byte past MaxPlanBytes; the
// reason when it cannot be read.
std::variant<QByteArray, QString> LoadPlanBytes(const QString& path);

}  // namespace p7
