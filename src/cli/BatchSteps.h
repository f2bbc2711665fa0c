// SPDX-License-Identifier: GPL-3.0-or-later
// A command on several modules at once (restart, reset, import with several MACs or --all): one
// search finds them, the engine's ModuleBatch paces the requests and collects one outcome per
// module, and p7ctl prints one result per module and ends with the worst of their statuses.
#pragma once

#include "NetSession.h"

#include "ModuleBatch.h"

#include <QJsonObject>
#include <QStringList>

#include <functional>

namespace p7ctl {

struct GlobalOptions;

// The module arguments of a many-module command: MACs (normalised, each once) or every module
// that answers the search.
struct ModuleSelection {
    QStringList macs;
    bool all = false;
};

// Whether the arguments name a single module the way the command always took it (one MAC, no
// --all): then the command keeps its one-module form and output.
bool isSingleModule(const QStringList& macArguments, bool all);

// Checks the MACs (exit 1 for one that is not a MAC, or for MACs with --all, or neither).
std::optional<ModuleSelection> selectModules(const QStringList& macArguments, bool all);

// Starts the batch on the selected modules once the search found them; a named MAC that did
// not answer is reported "not found". fields adds the command's own keys to a module's JSON
// result when it succeeded.
void runBatch(const GlobalOptions& options, const ModuleSelection& selection,
              std::function<void(p7::ModuleBatch&)> start,
              std::function<void(QJsonObject&)> fields = {});

// A module's outcome as an exit status, and the message that says why when it is not 0.
int batchItemStatus(const p7::BatchItem& item, QString& message);

}  // namespace p7ctl
