// SPDX-License-Identifier: GPL-3.0-or-later
#include "DetachedCommand.h"

#include <QProcess>

namespace p7 {

namespace {

// Starts programs through a replaceable runner kept in a function-local static; while that is
// empty, as at first, QProcess starts them. Nothing is locked, so the runner must not be changed
// during a RunDetached on another thread.
DetachedRunner& currentRunner()
{
    static DetachedRunner runner;
    return runner;
}

}  // namespace

void RunDetached(const QString& program, const QStringList& arguments)
{
    if (const DetachedRunner& runner = currentRunner()) {
        runner(program, arguments);
        return;
    }
    QProcess::startDetached(program, arguments);
}

void SetDetachedRunner(DetachedRunner runner)
{
    currentRunner() = std::move(runner);
}

}  // namespace p7
