// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit_Version.h"

#include "VersionInfo.h"

namespace p7 {

std::string GetVersionText()
{
    return P7_VERSION_TEXT;
}

}  // namespace p7
