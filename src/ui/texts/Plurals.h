// SPDX-License-Identifier: GPL-3.0-or-later
// English counts: a text filled in with its numbers says "1 module", not "1 modules". Chinese
// needs nothing; a text in another language is returned as it is.
#pragma once

#include <QString>

namespace p7 {

QString SingularAfterOne(const QString& text);

}  // namespace p7
