// How the windows hand a web address to the desktop. Tests put their own opener here, so no
// browser starts while they run.
#pragma once

#include <QUrl>

#include <functional>

namespace p7 {

using UrlOpener = std::function<bool(const QUrl&)>;

// Opens the address with the user's browser (QDesktopServices) unless a test set another opener.
bool OpenUrl(const QUrl& url);
void SetUrlOpener(UrlOpener opener);  // an empty opener restores the desktop's

}  // namespace p7
