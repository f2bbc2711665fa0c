// SPDX-License-Identifier: GPL-3.0-or-later
// The modules known from before and the ones a search finds now: which of the known no longer
// answer ("missing"), which answer and were not known ("new"). What was known comes from a file:
// a desired-settings file (its "modules" by MAC) or what "p7ctl --json search" or "survey"
// printed then (an array of modules with "mac"). p7ctl survey --against shows it; the window's
// list may use the same comparison.
#pragma once

#include "MacAddress.h"
#include "Module.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace p7::exporter {

struct KnownModule {
    MacAddress mac;
    QString ip;    // as the file gives it; empty when it gives none
    QString name;
};

// At most this large: a list of thousands of modules is far smaller.
inline constexpr qsizetype MaxKnownModulesBytes = 8 * 1024 * 1024;

// The modules the file's text names, each MAC once (a list in its order, a desired-settings file
// in the order of the MACs); why not, for a person.
std::variant<std::vector<KnownModule>, QString> parseKnownModules(const QByteArray& json);

enum class Presence { Present, Missing, New };

struct PresenceRow {
    MacAddress mac;
    Presence presence = Presence::Present;
    std::optional<KnownModule> known;
    std::optional<Module> found;  // the first answer under that MAC
};

// Known modules first, in their order, then the new ones in the order they answered.
std::vector<PresenceRow> comparePresence(const std::vector<KnownModule>& known, const QList<Module>& found);

}  // namespace p7::exporter
