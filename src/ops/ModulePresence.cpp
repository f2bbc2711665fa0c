// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModulePresence.h"

#include <unordered_set>

namespace p7::ops {

PresenceChange comparePresence(const std::vector<MacAddress>& known, const std::vector<MacAddress>& found)
{
    PresenceChange change;
    std::unordered_set<std::uint64_t> knownKeys, foundKeys;
    for (const MacAddress& m : known)
        knownKeys.insert(m.key());
    for (const MacAddress& m : found)
        if (foundKeys.insert(m.key()).second && !knownKeys.count(m.key()))
            change.fresh.push_back(m);
    std::unordered_set<std::uint64_t> named;
    for (const MacAddress& m : known)
        if (!foundKeys.count(m.key()) && named.insert(m.key()).second)
            change.missing.push_back(m);
    return change;
}

}  // namespace p7::ops
