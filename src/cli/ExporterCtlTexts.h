// SPDX-License-Identifier: GPL-3.0-or-later
// What p7ctl exporter says, in the chosen language: its options refused, where it listens.
#pragma once

#include <QString>

namespace p7 {
struct TextTableView;
}  // namespace p7

namespace p7ctl {

enum class ExporterCtlText {
    NoRangeOption,
    BadListen,      // %1 the text given
    CannotListen,   // %1 address, %2 port, %3 why
    Listening,      // %1 address and port
    NotLoopback,    // %1 address
};

QString exporterCtlText(ExporterCtlText id);
QString exporterCtlText(ExporterCtlText id, bool chinese);
// The table with its language-file keys (TextTable.h).
p7::TextTableView exporterCtlTextTable();

}  // namespace p7ctl
