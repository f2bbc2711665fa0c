// SPDX-License-Identifier: GPL-3.0-or-later
// Diagnostics of the windows: category "p7.ui". Warnings show by default, debug lines when asked
// for (QT_LOGGING_RULES="p7.ui.debug=true"). Defined once, in the library's own sources.
#pragma once

#include <QLoggingCategory>

namespace p7 {

Q_DECLARE_LOGGING_CATEGORY(lcUi)

}  // namespace p7
