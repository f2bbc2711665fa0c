// SPDX-License-Identifier: GPL-3.0-or-later
// The program's version as four decimal numbers joined by "." (major.minor.release.build), as
// the build was configured; the About box and the main window title show it.
#pragma once

#include <string>

namespace p7 {

[[nodiscard]] std::string GetVersionText();

}  // namespace p7
