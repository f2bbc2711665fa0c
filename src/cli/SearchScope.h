// SPDX-License-Identifier: GPL-3.0-or-later
// The options of the commands that search, beyond the broadcast: --range R and --site NAME (each
// repeatable) add a unicast search of their addresses, paced by --rate N, and --yes lets one of
// more than 1024 addresses start without asking.
#pragma once

#include "CtlContext.h"

#include <QStringList>

#include <optional>

class QCommandLineParser;

namespace p7ctl {

struct CommandSyntax;

void describeSearchScope(CommandSyntax& syntax);

// Reads them when the command takes them: the sites' entries from the settings file, every entry
// checked (a refused one is named on standard error and the others go on), more than 1024
// addresses only with --yes. The entries and the pace go to options; an exit code when the
// program ends here.
std::optional<int> readSearchScope(const QCommandLineParser& parser, GlobalOptions& options);
// Adds the ranges of these sites (those a desired-settings file names) to what the options
// search, with the same checks.
std::optional<int> addSearchSites(const QCommandLineParser& parser, const QStringList& siteNames, GlobalOptions& options);

// The PC's networks in the scope, as a range search checks its entries against them.
p7::RangeScope rangeScopeOf(const p7::NetScope& scope);

}  // namespace p7ctl
