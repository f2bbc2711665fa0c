// SPDX-License-Identifier: GPL-3.0-or-later
// Diagnostics of the desktop program: start-up, single instance, demo process: category "p7.app".
// Warnings show by default, debug lines when asked for (QT_LOGGING_RULES="p7.app.debug=true").
// Defined once, in the library's own sources.
#pragma once

#include <QLoggingCategory>

namespace p7 {

Q_DECLARE_LOGGING_CATEGORY(lcApp)

}  // namespace p7
