// SPDX-License-Identifier: GPL-3.0-or-later
#include "UrlOpener.h"

#include "LogPane.h"
#include "OwnTexts.h"

#include <QDesktopServices>

namespace p7 {

namespace {

UrlOpener& currentOpener()
{
    static UrlOpener opener;
    return opener;
}

}  // namespace

bool OpenUrl(const QUrl& url)
{
    if (const UrlOpener& opener = currentOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

void SetUrlOpener(UrlOpener opener)
{
    currentOpener() = std::move(opener);
}

bool OpenUrlOrReport(const QUrl& url, LogPane* logs)
{
    if (url.isValid() && !url.isEmpty() && OpenUrl(url))
        return true;
    if (logs)
        logs->LogOp(ownText(OwnText::UrlNotOpened) + url.toString(), logcolour::Red);
    return false;
}

}  // namespace p7
