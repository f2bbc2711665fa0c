// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a person watches the output: progress lines and colours go only to a terminal.
#pragma once

namespace p7 {

// Both standard output and standard error are terminals.
bool StandardStreamsAreTerminals();

}  // namespace p7
