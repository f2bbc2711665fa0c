// SPDX-License-Identifier: GPL-3.0-or-later
// A command on one module or several (restart, reset, import; one MAC, several, or --all): one
// search finds them, the engine's ModuleBatch paces the requests and collects one outcome per
// module. One MAC named alone keeps the command's one-module output (one line, or one JSON
// object, and the module's own exit status); otherwise one result per module, and the exit
// status is the highest of the modules' statuses, the rule of every several-module command.
#pragma once

#include "NetSession.h"

#include "ModuleBatch.h"

#include <QJsonObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace p7ctl {

struct GlobalOptions;

// The module arguments of a command: MACs (normalised, each once) or every module that answers
// the search.
struct ModuleSelection {
    QStringList macs;
    bool all = false;
    // One MAC named alone: the command's one-module output.
    bool single() const { return !all && macs.size() == 1; }
};

// Checks the MACs (exit 1 for one that is not a MAC, or for MACs with --all, or neither).
std::optional<ModuleSelection> selectModules(const QStringList& macArguments, bool all);

struct BatchOutput {
    // The one-module line and JSON object of a module that got it done.
    std::function<QString(const p7::Module&)> singleLine;
    std::function<QJsonObject(const p7::Module&)> singleJson;
    // The command's own keys in a module's JSON result when it succeeded (several modules).
    std::function<void(QJsonObject&)> fields;
};

// Starts the batch on the selected modules once the search found them; a named MAC that did not
// answer is reported "not found", and --all with no module answering ends with that status too.
void runBatch(const GlobalOptions& options, const ModuleSelection& selection,
              std::function<void(p7::ModuleBatch&)> start, const BatchOutput& output);

}  // namespace p7ctl
