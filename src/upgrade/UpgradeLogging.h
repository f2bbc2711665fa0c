// SPDX-License-Identifier: GPL-3.0-or-later
// Diagnostics of the firmware upgrade engine: category "p7.upgrade". Warnings show by default,
// debug lines when asked for (QT_LOGGING_RULES="p7.upgrade.debug=true"). Defined once, in the
// library's own sources.
#pragma once

#include <QLoggingCategory>

namespace p7 {

Q_DECLARE_LOGGING_CATEGORY(lcUpgrade)

}  // namespace p7
