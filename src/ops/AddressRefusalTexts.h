// SPDX-License-Identifier: GPL-3.0-or-later
// Why a module cannot hold an address, in words, in the chosen language: the texts of the one
// address check (AddressRules.h) for every front end, and the check of a module's address
// fields as a write would leave them.
#pragma once

#include "AddressRules.h"
#include "Unit_Public.h"

#include <QString>

#include <optional>

namespace p7 {

struct TextTableView;

QString addressRefusalText(AddressRefusal why, const ModuleAddress& address, bool chinese);
QString addressRefusalText(AddressRefusal why, const ModuleAddress& address);
// The table with its language-file keys (TextTable.h).
TextTableView addressRefusalTextTable();

// The address fields of a base record as values; empty when one of them is no address.
std::optional<ModuleAddress> ModuleAddressOf(const TBaseParam& base);

// Why the address fields of after cannot be written over before, in words headed by the field
// to blame ("GatewayIP: ..."); empty when they may.
// Only a static address the write sets or changes is checked: a module left on DHCP, or whose
// address fields stay as the module sent them, keeps what it has.
std::optional<QString> AddressWriteRefusal(const TBaseParam& before, const TBaseParam& after, AddressScope scope);

}  // namespace p7
