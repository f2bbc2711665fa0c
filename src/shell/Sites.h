// SPDX-License-Identifier: GPL-3.0-or-later
// Named sites: address ranges kept under a name ("Plant 2 — line 3": 10.2.0.0/24), so that an
// integrator who looks after several plants searches them again without typing them. They live in
// the settings file, section [Sites]; the window's Search also searches every ticked one.
//
//   [Sites]
//   RequestsPerSecond=100        the pace of an address search (read, never written)
//   Count=2
//   Name1=Plant 2 — line 3
//   Ranges1=10.2.0.0/24, 10.2.1.20-80
//   Ticked1=1
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace p7 {

inline constexpr const char* SitesSection = "Sites";
inline constexpr std::size_t MaxSiteNameChars = 64;
inline constexpr int MaxSites = 200;

struct TSite {
    std::string name;                 // UTF-8, trimmed
    std::vector<std::string> entries; // as written: "10.2.0.0/24", "10.2.1.20-80"
    bool ticked = true;               // searched by the window's Search
    bool operator==(const TSite&) const = default;
};

struct TSiteList {
    std::vector<TSite> sites;
    // The pace of address searches, from the file; nullopt: the program's default.
    std::optional<int> requestsPerSecond;
};

enum class SiteProblem {
    None,
    EmptyName,
    NameTooLong,     // more than MaxSiteNameChars characters
    NameLineBreak,   // a line break or another control character
    NameTaken,       // another site has it (letters compared without case)
    NoEntries,
    BadEntry,        // an entry that is no address, range or subnet: its index in *which
    TooMany,         // more than MaxSites
};

// Whether site may join sites (as a new one, or in place of sites[replacing]); which names the
// bad entry.
SiteProblem CheckSite(const TSite& site, const std::vector<TSite>& sites, std::optional<std::size_t> replacing,
                      std::size_t* which = nullptr);

// The site named so, letters compared without case; nullopt when there is none.
std::optional<std::size_t> FindSite(const std::vector<TSite>& sites, std::string_view name);

// "10.2.0.0/24, 10.2.1.20-80" as the file keeps them, and back.
std::string JoinSiteEntries(const std::vector<std::string>& entries);
std::vector<std::string> SplitSiteEntries(std::string_view text);

}  // namespace p7
