// SPDX-License-Identifier: GPL-3.0-or-later
// Why the exporter refuses a /probe query, in the language of the exporter.
#pragma once

#include <QString>

namespace p7 {
struct TextTableView;
}  // namespace p7

namespace p7::exporter {

enum class ProbeText {
    TooManyAddresses,  // %1 how many, %2 the most
    UnknownParameter,  // %1 name
    ParameterTwice,    // %1 name
    OneTarget,
    BadRead,
    BadTarget,         // %1 the text
    SiteNotServed,     // %1 site
    EmptyRange,
};

QString probeText(ProbeText id);
QString probeText(ProbeText id, bool chinese);
// The table with its language-file keys (TextTable.h).
TextTableView probeTextTable();

}  // namespace p7::exporter
