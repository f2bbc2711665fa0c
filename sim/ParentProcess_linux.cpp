// SPDX-License-Identifier: GPL-3.0-or-later
// prctl(PR_SET_PDEATHSIG) is Linux's. Windows needs a job object with
// JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE, set up by the parent, or a thread waiting on the parent's
// process handle.
#include "ParentProcess.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace p7sim {

bool EndWithParent(qint64 parentPid)
{
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0)
        return false;
    return ::getppid() == static_cast<pid_t>(parentPid);  // it may have gone before the line above
}

}  // namespace p7sim
