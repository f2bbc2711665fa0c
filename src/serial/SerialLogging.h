// SPDX-License-Identifier: GPL-3.0-or-later
// Diagnostics of the serial port and the configuration exchange: category "p7.serial". Warnings
// show by default, debug lines when asked for (QT_LOGGING_RULES="p7.serial.debug=true"). Defined
// once, in the library's own sources.
#pragma once

#include <QLoggingCategory>

namespace p7 {

Q_DECLARE_LOGGING_CATEGORY(lcSerial)

}  // namespace p7
