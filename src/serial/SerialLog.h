// SPDX-License-Identifier: GPL-3.0-or-later
// A log line of the serial layer, untranslated: the window and p7ctl look the keys up in the
// language table, so the engine stays free of the current language.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

namespace p7 {

enum class LogColour { Default, Green, Red, Blue };
enum class LogTarget { Operation, DataStream };

struct SerialLogLine {
    LogTarget target = LogTarget::Operation;
    LogColour colour = LogColour::Default;
    QStringList keys;  // "lang_..." keys; their texts, joined, open the line
    QString text;      // follows the keys' texts as it stands (UTF-8 inside the program)
    bool operator==(const SerialLogLine&) const = default;
};

}  // namespace p7

Q_DECLARE_METATYPE(p7::SerialLogLine)
