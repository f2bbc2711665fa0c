// SPDX-License-Identifier: GPL-3.0-or-later
// A simulator started for a program (p7config --demo) ends with it, even when that is killed.
#pragma once

#include <QtGlobal>

namespace p7sim {

// From now on this process gets SIGTERM when its parent ends. False when parentPid is not the
// parent (any more): it has gone before this could be arranged.
bool EndWithParent(qint64 parentPid);

}  // namespace p7sim
