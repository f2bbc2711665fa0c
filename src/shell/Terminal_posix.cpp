// SPDX-License-Identifier: GPL-3.0-or-later
// isatty(3). Windows has _isatty and _fileno in <io.h>, which a console also answers.
#include "Terminal.h"

#include <cstdio>
#include <unistd.h>

namespace p7 {

bool StandardStreamsAreTerminals()
{
    return ::isatty(::fileno(stdout)) && ::isatty(::fileno(stderr));
}

}  // namespace p7
