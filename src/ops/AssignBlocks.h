// SPDX-License-Identifier: GPL-3.0-or-later
// The blocks of an address assignment and of a new login, built on each module's own reply:
// only the address fields (address, mask, gateway, address type; a plan's name) or only the
// login the module keeps change, every other byte goes back as the module sent it.
#pragma once

#include "AddressPlan.h"
#include "ModuleBatch.h"
#include "ModuleRequest.h"

namespace p7 {

// Each module of the plan gets its own entry's address; a module the plan does not name is
// skipped.
BlockBuilder AddressBlockBuilder(const AddressPlan& plan);

// The login (GBK bytes) stored in each module's base block.
BlockBuilder LoginBlockBuilder(const Login& login);

// Whether the read reply shows the module still keeps the factory login.
bool KeepsFactoryLogin(const TBaseParam& base);

}  // namespace p7
