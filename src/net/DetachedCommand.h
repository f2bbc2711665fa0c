// SPDX-License-Identifier: GPL-3.0-or-later
// Helper programs started and not waited for (the neighbour flush). Tests put their own runner
// here, so that no system command starts while they run.
#pragma once

#include <QStringList>

#include <functional>

namespace p7 {

// Starts a helper program without a shell and without waiting for it; its failure is ignored.
using DetachedRunner = std::function<void(const QString& program, const QStringList& arguments)>;
void RunDetached(const QString& program, const QStringList& arguments);
void SetDetachedRunner(DetachedRunner runner);  // an empty runner restores the real one

}  // namespace p7
