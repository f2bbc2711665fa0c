// SPDX-License-Identifier: GPL-3.0-or-later
// Diagnostics of p7ctl's internals (never its own output, which is a contract): category "p7.ctl".
// Warnings show by default, debug lines when asked for (QT_LOGGING_RULES="p7.ctl.debug=true").
// Defined once, in the library's own sources.
#pragma once

#include <QLoggingCategory>

namespace p7ctl {

Q_DECLARE_LOGGING_CATEGORY(lcCtl)

}  // namespace p7ctl
