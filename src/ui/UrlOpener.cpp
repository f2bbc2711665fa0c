/*
 * Keeps one replaceable function for opening web addresses: OpenUrl calls it when one is set and
 * otherwise falls back to QDesktopServices.
 */
#include "UrlOpener.h"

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

}  // namespace p7
