// SPDX-License-Identifier: GPL-3.0-or-later
// A profile applied to modules: each module is read and its blocks built on its own reply, so
// every byte the profile does not name goes back as that module sent it. The window's "Apply
// profile" and "p7ctl import" both run this.
#pragma once

#include "ModuleBatch.h"
#include "Profile.h"

#include <QString>

namespace p7 {

// Builds a module's blocks from the profile; a module of another kind than the profile's, or one
// whose reply cannot take it, is skipped with the reason (fileName names the profile in it).
BlockBuilder ProfileBlockBuilder(const profile::Profile& profile, const QString& fileName);

}  // namespace p7
