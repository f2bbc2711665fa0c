// SPDX-License-Identifier: GPL-3.0-or-later
// Which parameter page the main window's pane shows; PageNone hides the pane.
#pragma once

namespace p7 {

enum PageCode : int {
    PageNone = 0,
    PageXA = 1,
    PageXB = 2,
    PageXC = 3,
};

}  // namespace p7
