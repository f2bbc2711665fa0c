// SPDX-License-Identifier: GPL-3.0-or-later
// How the windows hand a web address to the desktop. Tests put their own opener here (and their
// own runner of helper programs in DetachedCommand.h), so no browser or system command starts
// while they run.
#pragma once

#include "DetachedCommand.h"

#include <QUrl>

#include <functional>

namespace p7 {

class LogPane;

using UrlOpener = std::function<bool(const QUrl&)>;

// Opens the address with the user's browser (QDesktopServices) unless a test set another opener.
bool OpenUrl(const QUrl& url);
void SetUrlOpener(UrlOpener opener);  // an empty opener restores the desktop's

// Opens the address for a menu command; when the desktop cannot (no browser, a malformed
// address), the operation log gets a red line naming the address, so the command never fails
// without a word.
bool OpenUrlOrReport(const QUrl& url, LogPane* logs);

}  // namespace p7
