// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModuleRegistry.h"

#include "BackupFile.h"
#include "FleetCompare.h"

#include "AssignBlocks.h"
#include "Unit_Ini.h"
#include "Unit_Udp.h"

namespace p7 {

ModuleRegistry::ModuleRegistry(TUdpSvr* udp, std::unique_ptr<TModuleLogins> logins, QObject* parent)
    : QObject(parent), udp_(udp), logins_(logins ? std::move(logins) : std::make_unique<TModuleLogins>(TModuleLogins::InMemory()))
{
    std::string error;
    if (!logins_->load(&error) || !error.empty())
        loadError_ = QString::fromStdString(error);
    if (!udp_)
        return;
    setUseKeptLogins(true);
    connect(udp_, &TUdpSvr::OnDeviceFound, this, &ModuleRegistry::deviceFound);
    connect(udp_, &TUdpSvr::OnParams, this, &ModuleRegistry::paramsRead);
    connect(udp_, &TUdpSvr::OnRequestDone, this, &ModuleRegistry::requestDone);
}

ModuleRegistry::~ModuleRegistry()
{
    // The service may outlive the registry: its lookup must not reach the logins freed here.
    if (udp_)
        udp_->setLoginLookup({});
}

std::string ModuleRegistry::keyOf(const Module& module)
{
    return module.mac.compact() + '@' + module.answerAddress().toStdString();
}

ModuleRecord& ModuleRegistry::recordOf(const Module& module)
{
    ModuleRecord& record = records_[keyOf(module)];
    if (record.module.mac.isNull())
        record.module = module;
    return record;
}

const ModuleRecord* ModuleRegistry::find(const Module& module) const
{
    const auto it = records_.find(keyOf(module));
    return it == records_.end() ? nullptr : &it->second;
}

std::vector<const ModuleRecord*> ModuleRegistry::findMac(const MacAddress& mac) const
{
    std::vector<const ModuleRecord*> found;
    for (const auto& [key, record] : records_)
        if (record.module.mac == mac)
            found.push_back(&record);
    return found;
}

std::optional<Login> ModuleRegistry::keptLogin(const MacAddress& mac) const
{
    if (const auto kept = logins_->find(mac))
        return Login{kept->user, kept->password};
    return std::nullopt;
}

void ModuleRegistry::setUseKeptLogins(bool use)
{
    if (!udp_)
        return;
    if (!use) {
        udp_->setLoginLookup({});
        return;
    }
    TModuleLogins* logins = logins_.get();
    udp_->setLoginLookup([logins](const MacAddress& mac) -> std::optional<Login> {
        if (const auto kept = logins->find(mac))
            return Login{kept->user, kept->password};
        return std::nullopt;
    });
}

bool ModuleRegistry::keepLogin(const std::vector<Module>& modules, const std::optional<Login>& login,
                               std::string* error)
{
    if (modules.empty())
        return true;
    for (const Module& m : modules) {
        if (login)
            logins_->set(m.mac, KeptLogin{login->user, login->password});
        else
            logins_->remove(m.mac);
    }
    return logins_->save(error);
}

void ModuleRegistry::deviceFound(const Module& module)
{
    ModuleRecord& record = recordOf(module);
    record.module = module;
    record.foundAt = QDateTime::currentDateTime();
    emit recordChanged(module, ChangeReason::None);
    emit moduleFound(module);
}

void ModuleRegistry::paramsRead(RequestId, const Module& target, const ParamReply& reply)
{
    ModuleRecord& record = recordOf(target);
    record.read = reply;
    record.readAt = QDateTime::currentDateTime();
    record.readGeneration = record.generation;
    record.factoryLogin = KeepsFactoryLogin(reply.base);
    keepBackup(target, reply, record.readAt);
    emit recordChanged(target, ChangeReason::None);
}

void ModuleRegistry::keepBackup(const Module& target, const ParamReply& reply, const QDateTime& at)
{
    // Every module read leaves its backup beside the logins, so one that dies still has its
    // settings; logins kept in memory only (tests, no settings file) keep none.
    if (logins_->path().empty() || logins_->keyFile().empty())
        return;
    const BackupStore store(logins_->path().parent_path() / BackupFolderName, logins_->keyFile());
    if (auto error = store.keep({target.mac, target.kind, target.version, at, recordsOf(reply)}))
        emit backupNotKept(*error);
}

void ModuleRegistry::requestDone(const RequestResult& result)
{
    // A read changes nothing; a request that never left did nothing; a refused login took nothing.
    if (result.kind == RequestKind::Read || result.outcome == RequestOutcome::NotSent ||
        result.outcome == RequestOutcome::LoginRejected)
        return;
    ChangeReason reason = ChangeReason::Written;
    if (result.kind == RequestKind::Command)
        reason = result.code == CmdFactoryReset ? ChangeReason::FactoryReset : ChangeReason::Restarted;
    // A reset that was not acknowledged may or may not have happened: stale, but its login kept.
    if (reason == ChangeReason::FactoryReset && result.outcome != RequestOutcome::Done)
        reason = ChangeReason::Restarted;
    moduleChanged(result.target, reason);
}

void ModuleRegistry::moduleUpgraded(const Module& module)
{
    ModuleRecord& record = recordOf(module);
    record.versionBefore = module.version;
    moduleChanged(module, ChangeReason::Upgraded);
}

void ModuleRegistry::moduleChanged(const Module& module, ChangeReason reason)
{
    ModuleRecord& record = recordOf(module);
    ++record.generation;
    record.lastChange = reason;
    if (reason == ChangeReason::FactoryReset) {
        record.read.reset();
        record.factoryLogin = true;
        if (logins_->find(module.mac)) {
            logins_->remove(module.mac);
            std::string error;
            if (!logins_->save(&error))
                emit loginsNotSaved(QString::fromStdString(error));
        }
    }
    emit recordChanged(module, reason);
}

std::unique_ptr<TModuleLogins> KeptLoginsBeside(const TCfgFile* cfg)
{
    if (!cfg)
        return std::make_unique<TModuleLogins>(TModuleLogins::InMemory());
    return std::make_unique<TModuleLogins>(cfg->path().parent_path() / ModuleLoginsFileName, cfg->keyFile());
}

QString changeReasonText(ChangeReason reason, bool chinese)
{
    switch (reason) {
    case ChangeReason::None: return {};
    case ChangeReason::Written: return chinese ? QString::fromUtf8("参数已被写入") : QStringLiteral("parameters were written to it");
    case ChangeReason::Restarted: return chinese ? QString::fromUtf8("模块已重启") : QStringLiteral("it was restarted");
    case ChangeReason::FactoryReset:
        return chinese ? QString::fromUtf8("模块已恢复出厂设置") : QStringLiteral("it was reset to the factory settings");
    case ChangeReason::Upgraded: return chinese ? QString::fromUtf8("模块固件已升级") : QStringLiteral("its firmware was upgraded");
    }
    return {};
}

}  // namespace p7
