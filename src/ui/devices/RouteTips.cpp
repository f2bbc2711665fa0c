// SPDX-License-Identifier: GPL-3.0-or-later
#include "RouteTips.h"

#include "RangeTexts.h"

#include <QApplication>
#include <QStyle>

namespace p7 {

// Builds the tooltip from the route's destination, with a second line only when a site is set, and
// takes the row's mark from the application style.
QString RouteTip(const Module& module)
{
    QString tip = rangeText(RangeText::RowReachedByAddress).arg(module.route.destination);
    if (!module.site.isEmpty())
        tip += QLatin1Char('\n') + rangeText(RangeText::RowSite).arg(module.site);
    return tip;
}

QIcon RouteIcon()
{
    return QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon);
}

}  // namespace p7
