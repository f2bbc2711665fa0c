// SPDX-License-Identifier: GPL-3.0-or-later
// The records of a read shown as the XB and XC pages' values: what the window shows and what
// p7ctl builds its blocks from, so both carry back what the module sent.
#pragma once

#include "PageValues.h"
#include "Unit_Public.h"

namespace p7 {

// A read shown on the XB page, as the page shows it: the base group always; the port group
// only when exactly one port record came. A list whose value has no item shows none (NoItem),
// and so does the Modbus list for a bit that the work mode ignores: built on top of the same
// reply, those lists keep the module's bits. The baud-sync box keeps what it had for a value it
// does not know. The baud rate's text is the rate in decimal, which is what the list shows
// after the baud-rate choice, whichever item it picks.
void FillXbPage(XbPageValues& page, const TBaseParam& base, const TarrComParam& ports);
// The cloud ID and code, when exactly one cloud record came.
void FillXbPageCloud(XbPageValues& page, const TarrCloudParam& clouds);
// The same for the XC page, which has no option boxes and no cloud group: its ID type is the
// option byte in decimal.
void FillXcPage(XcPageValues& page, const TBaseParam& base, const TarrComParam& ports);

}  // namespace p7
