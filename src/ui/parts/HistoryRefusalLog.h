// SPDX-License-Identifier: GPL-3.0-or-later
// A change-history line an operation could not write is said in the operation log, in red, when
// it is refused: what the module did stands, the record of it is what is missing.
#pragma once

namespace p7 {

class BatchSource;
class LogPane;

void LogRefusedHistory(const BatchSource& source, LogPane* logs);

}  // namespace p7
