// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own texts (file dialogs, standard buttons, the context menus of edits) in the program's
// language: Qt's Chinese translations (Debian's qt6-translations-l10n) installed while the
// program speaks Chinese, removed for English. Every window hears of the change.
#pragma once

#include <QString>

namespace p7 {

// Switches Qt's texts to the language; false when Chinese was asked and Qt's Chinese
// translations are not installed (Qt's English texts stay).
bool UseQtTranslations(bool chinese);
// Where Qt's translations are looked for.
QString QtTranslationsFolder();

}  // namespace p7
