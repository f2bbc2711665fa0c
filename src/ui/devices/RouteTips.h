// SPDX-License-Identifier: GPL-3.0-or-later
// How a device-list row shows a module reached by its own address (found by an address search):
// its own mark and a tooltip that names the address and the site it was found in.
#pragma once

#include "Module.h"

#include <QIcon>
#include <QString>

namespace p7 {

// "Reached at 10.2.0.21 by its own address", then "Site: Plant 2" when a site found it.
QString RouteTip(const Module& module);
QIcon RouteIcon();

}  // namespace p7
