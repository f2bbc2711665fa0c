// SPDX-License-Identifier: GPL-3.0-or-later
// What the program knows of each module, in one record per MAC and answer address: its last
// search reply with its route, its last read with the time and the generation it was read at,
// its kept login and its marks. Fed by the UDP service alone (search replies, reads, the end of
// every command and write), so every operation that changes a module marks its record here and
// nowhere else; an upgrade, which does not go through the service, is reported by its runner.
// The window's list, its pages and p7ctl read from it.
#pragma once

#include "Module.h"
#include "ModuleLogins.h"
#include "ModuleRequest.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace p7 {

class TCfgFile;
class TUdpSvr;

// What last changed a module after it was read.
enum class ChangeReason {
    None,
    Written,       // a write sequence reached it (save, assign, set login, profile, p7ctl write)
    Restarted,
    FactoryReset,
    Upgraded,
};

struct ModuleRecord {
    Module module;                  // its last search reply, with the route
    QDateTime foundAt;
    std::optional<ParamReply> read; // its last read
    QDateTime readAt;
    int readGeneration = -1;        // the generation the read was made at
    int generation = 0;             // counts the changes that reached it
    ChangeReason lastChange = ChangeReason::None;
    std::optional<bool> factoryLogin;  // known from a read, or after a factory reset
    int versionBefore = 0;          // the version it ran before its last upgrade (0: none)

    // Something reached the module since it was read (or it was never read).
    bool stale() const { return !read || readGeneration != generation; }
};

class ModuleRegistry : public QObject {
    Q_OBJECT
public:
    // logins: the logins kept per module (the registry installs the service's lookup of them
    // unless told not to, as when p7ctl is given a login). udp may be null.
    ModuleRegistry(TUdpSvr* udp, std::unique_ptr<TModuleLogins> logins, QObject* parent = nullptr);
    ~ModuleRegistry() override;

    // The record of the module answering from this address under this MAC; null when unknown.
    const ModuleRecord* find(const Module& module) const;
    // Every record of this MAC (one MAC may answer from several addresses).
    std::vector<const ModuleRecord*> findMac(const MacAddress& mac) const;

    // The logins kept per module, read when the registry was made; why some could not be.
    TModuleLogins& logins() { return *logins_; }
    const QString& loginsLoadError() const { return loadError_; }
    std::optional<Login> keptLogin(const MacAddress& mac) const;
    // Keeps login for each module (none: the module goes back to the default login) and saves
    // the file; false with the reason when it could not be saved.
    bool keepLogin(const std::vector<Module>& modules, const std::optional<Login>& login, std::string* error);
    // The service asks each module with its kept login (on by default).
    void setUseKeptLogins(bool use);

    // The module now runs new firmware: reported by the upgrade's runner.
    void moduleUpgraded(const Module& module);
    // Something changed the module: its record goes stale with the reason. A factory reset also
    // forgets its kept login and its read, its login being the factory one again.
    void moduleChanged(const Module& module, ChangeReason reason);

    // The service's events (connected when the registry is made with one).
    void deviceFound(const Module& module);
    void paramsRead(RequestId id, const Module& target, const ParamReply& reply);
    void requestDone(const RequestResult& result);

signals:
    // A module's record changed: a read, a search reply or a change that made it stale.
    void recordChanged(const p7::Module& module, p7::ChangeReason reason);
    // A search reply of the module came (after recordChanged).
    void moduleFound(const p7::Module& module);
    // Its kept login could not be saved after a factory reset forgot it.
    void loginsNotSaved(const QString& error);
    // The backup of a module just read could not be kept (BackupFile.h).
    void backupNotKept(const QString& error);

private:
    ModuleRecord& recordOf(const Module& module);
    void keepBackup(const Module& target, const ParamReply& reply, const QDateTime& at);
    static std::string keyOf(const Module& module);

    TUdpSvr* udp_ = nullptr;
    std::unique_ptr<TModuleLogins> logins_;
    std::map<std::string, ModuleRecord> records_;
    QString loadError_;
};

// The logins kept beside the settings file; in memory only without one.
std::unique_ptr<TModuleLogins> KeptLoginsBeside(const TCfgFile* cfg);

// The reason in words, for the page greyed by it.
QString changeReasonText(ChangeReason reason, bool chinese);

}  // namespace p7
