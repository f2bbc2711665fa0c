// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiLogging.h"

namespace p7 {

Q_LOGGING_CATEGORY(lcUi, "p7.ui", QtInfoMsg)

}  // namespace p7
