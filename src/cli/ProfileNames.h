// SPDX-License-Identifier: GPL-3.0-or-later
// p7ctl uses the profile library's records, fields and texts under its own names.
#pragma once

#include "CtlTexts.h"
#include "Profile.h"
#include "FieldText.h"

namespace p7ctl {
using namespace p7::profile;
}
