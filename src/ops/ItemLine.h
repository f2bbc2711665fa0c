// SPDX-License-Identifier: GPL-3.0-or-later
// One module's end in an operation, as the operation log writes it, composed from the operation
// object alone: the operation as its results window names it, the module, its outcome and what
// the outcome does not say (the source's itemDetail). An operation that puts firmware into
// modules names the version each ran before.
#pragma once

#include "BatchSource.h"

#include <QString>

namespace p7 {

struct ItemLine {
    QString text;
    bool done = false;  // a success (the log shows it in its colour)
};

// The item's outcome in words, with what the outcome does not say: "done", "skipped: why";
// more: what else to say after it (a results row's refused history line). The results window and
// the log say outcomes by it alone.
QString ItemOutcomeWords(const BatchSource& source, int index, bool chinese, const QString& more = {});
// operation: the operation's name in the same language ("Apply profile xb.json").
ItemLine ItemEndLine(const BatchSource& source, int index, const QString& operation, bool chinese);

}  // namespace p7
