// SPDX-License-Identifier: GPL-3.0-or-later
// English counts, for the window and p7ctl alike: a text filled in with its numbers says "1 module", not "1 modules". Chinese
// needs nothing; a text in another language is returned as it is.
#pragma once

#include <QString>

namespace p7 {

// An English text with "1 modules" made "1 module".
QString EnglishSingularAfterOne(const QString& english);
// The same for a text in the window's language.
QString SingularAfterOne(const QString& text);

}  // namespace p7
