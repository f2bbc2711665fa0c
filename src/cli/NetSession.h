// SPDX-License-Identifier: GPL-3.0-or-later
// The network side of p7ctl: one TUdpSvr in the scope and with the login the options give, and
// the search every network command begins with. What is done to the modules found is the
// operations library's (ModuleBatch, one module being a batch of one), as for the window.
#pragma once

#include "Module.h"
#include "ModuleRegistry.h"
#include "RangeSearch.h"
#include "ProfileNames.h"
#include "Unit_Udp.h"

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

namespace p7ctl {

struct GlobalOptions;

class NetSession : public QObject {
    Q_OBJECT
public:
    NetSession(const GlobalOptions& options, QObject* parent = nullptr);

    p7::TUdpSvr& udp() { return udp_; }
    // What is known of each module this session heard from, with the logins kept per module.
    p7::ModuleRegistry& registry() { return *registry_; }
    bool portInUse() const { return portInUse_; }
    bool noInterfaces() const { return noInterfaces_; }

    // Every answer within the answer wait; with stopAt, ends as soon as that module answered.
    // With --range or --site, their addresses are searched by unicast beside the broadcast, and
    // the search ends when that one has.
    void search(const std::optional<p7::MacAddress>& stopAt, std::function<void(const QList<p7::Module>&)> done);

    // Starts the unicast search of the options' entries, owned by step, its lines on standard
    // error; null when there are none.
    p7::RangeSearch* startRangeSearch(QObject* step);

private:
    void useKeptLogins(const GlobalOptions& options);

    p7::TUdpSvr udp_;
    p7::ModuleRegistry* registry_ = nullptr;  // a child, made in the constructor
    std::vector<p7::RangeEntry> ranges_;
    int rangePerSecond_ = p7::DefaultRangeRequestsPerSecond;
    bool portInUse_ = false;
    bool noInterfaces_ = false;
};

}  // namespace p7ctl
