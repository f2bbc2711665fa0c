// SPDX-License-Identifier: GPL-3.0-or-later
// The module login across runs: the login the credentials dialog set last is kept in the
// settings file and is the login of the next run.
#pragma once

#include "ModuleRequest.h"
#include "Unit_Ini.h"
#include "Unit_Public.h"

#include <cstdint>
#include <optional>

namespace p7 {

// The login the settings read at start hold, when they hold a stored one.
std::optional<Login> StoredLogin(const TSettings& settings);
// The login in use into the settings that are saved at close.
void KeepLoginIn(TSettings& settings, const Login& login);

}  // namespace p7
