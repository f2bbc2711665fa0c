// SPDX-License-Identifier: GPL-3.0-or-later
// Diagnostics of the settings file, the folders, the demo description: category "p7.shell".
// Warnings show by default, debug lines when asked for (QT_LOGGING_RULES="p7.shell.debug=true").
// Defined once, in the library's own sources.
#pragma once

#include <QLoggingCategory>

namespace p7 {

Q_DECLARE_LOGGING_CATEGORY(lcShell)

}  // namespace p7
