// SPDX-License-Identifier: GPL-3.0-or-later
// What every p7ctl command shares: the global options, the exit codes scripts rely on, and the
// two output streams (results on standard output, messages on standard error).
#pragma once

#include "DemoFile.h"
#include "FieldText.h"
#include "ModuleRequest.h"
#include "ProfileNames.h"
#include "RangeSearch.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace p7ctl {

enum ExitCode : int {
    ExitDone = 0,
    ExitUsage = 1,
    ExitNotFound = 2,
    ExitLoginRejected = 3,
    ExitNoAnswer = 4,
    ExitModuleError = 5,
    ExitLocalFailure = 6,
    ExitChangesPending = 10,  // plan: no module failed, and some would change
    ExitInterrupted = 130,  // Ctrl+C, as a shell reports a program ended by SIGINT
};

struct GlobalOptions {
    bool json = false;
    bool hex = false;      // the data-stream log on standard error
    bool chinese = false;  // --lang zh
    int waitMs = 2000;     // how long to wait for answers
    bool waitGiven = false;  // --wait was given (else each command keeps its own default)
    QString configDir;
    // --demo: the running demo's modules, in its loopback scope, instead of the network.
    std::optional<p7::DemoInfo> demo;
    // The module login every command carries (GBK bytes).
    p7::Login login;
    // --user, --password or P7_PASSWORD: that login for every module, not the ones kept per module.
    bool loginGiven = false;
    // --change-id or P7_CHANGE_ID: carried by every line this run adds to the change history.
    QString changeId;

    // --range and --site of a command that searches: its entries, each with its site's name, and
    // the pace of their unicast search (SearchScope.h).
    std::vector<p7::RangeEntry> ranges;
    int rangePerSecond = p7::DefaultRangeRequestsPerSecond;

    p7::NetScope scope() const { return demo ? demo->scope() : p7::NetScope(); }
};

// Normalises a MAC given with or without spaces, colons or dashes, in either case, to the form
// the device list shows ("00 11 AA BB CC 0F"). Empty when it is not a MAC.
QString normaliseMac(const QString& text);

// FIELD=VALUE arguments, split at their first "=". An error text for the first that is not one,
// or for a field named twice; it never shows a value, which may be a secret.
using Assignments = QList<QPair<QString, QString>>;
std::variant<Assignments, QString> splitAssignments(const QStringList& args);

}  // namespace p7ctl
