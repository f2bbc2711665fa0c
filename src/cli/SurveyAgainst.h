// SPDX-License-Identifier: GPL-3.0-or-later
// p7ctl survey --against FILE: the modules known from FILE that no longer answer, and the new
// ones, after one search (src/exporter/KnownModules.h compares).
#pragma once

#include "CtlContext.h"

#include <QStringList>

class QCommandLineParser;

namespace p7ctl {

struct CommandSyntax;

void describeSurveyAgainst(CommandSyntax& syntax);
// Runs it and says true when --against was given; false leaves the survey to its own run.
bool runSurveyAgainst(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options);

}  // namespace p7ctl
