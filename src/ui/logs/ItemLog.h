// SPDX-License-Identifier: GPL-3.0-or-later
// The operation log's line of each module as its part of an operation ends, composed by the
// operation's one composer (ItemEndLine) for every operation of the window.
#pragma once

#include <QString>

#include <functional>

namespace p7 {

class BatchSource;
class LogPane;

// operation: the operation's name in the language of the moment (the results window's title).
void LogItemEnds(const BatchSource& source, LogPane& logs, std::function<QString()> operation);

}  // namespace p7
