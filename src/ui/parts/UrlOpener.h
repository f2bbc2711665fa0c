// SPDX-License-Identifier: GPL-3.0-or-later
// How the windows hand a web address to the desktop and start helper programs. Tests put
// their own opener and runner here, so no browser or system command starts while they run.
#pragma once

#include <QStringList>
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

// Starts a helper program without a shell and without waiting for it; its failure is ignored.
// Tests put their own runner here.
using DetachedRunner = std::function<void(const QString& program, const QStringList& arguments)>;
void RunDetached(const QString& program, const QStringList& arguments);
void SetDetachedRunner(DetachedRunner runner);  // an empty runner restores the real one

}  // namespace p7
