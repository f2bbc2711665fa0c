// SPDX-License-Identifier: GPL-3.0-or-later
// Diagnostics of the UDP service and its bindings: category "p7.net". Warnings show by default,
// debug lines when asked for (QT_LOGGING_RULES="p7.net.debug=true"). Defined once, in the library's
// own sources.
#pragma once

#include <QLoggingCategory>

namespace p7 {

Q_DECLARE_LOGGING_CATEGORY(lcNet)

}  // namespace p7
