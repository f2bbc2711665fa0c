// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchSteps.h"

#include "Commands.h"
#include "CtlInterrupt.h"
#include "CtlOutput.h"
#include "NetSteps.h"

#include "MacText.h"

#include <QJsonArray>

#include <algorithm>
#include <memory>

namespace p7ctl {

namespace {

const char* outcomeKey(int status, const p7::BatchItem* item)
{
    if (!item)
        return "not-found";
    switch (item->outcome) {
    case p7::BatchOutcome::Done: return "done";
    case p7::BatchOutcome::LoginRejected: return "login-rejected";
    case p7::BatchOutcome::ModuleError: return "module-error";
    case p7::BatchOutcome::NoAnswer:
    case p7::BatchOutcome::Waiting: return "no-answer";
    case p7::BatchOutcome::Skipped: return status == ExitInterrupted ? "cancelled" : "skipped";
    }
    return "no-answer";
}

CtlText outcomeText(const QString& key)
{
    if (key == QLatin1String("done")) return CtlText::OutcomeDone;
    if (key == QLatin1String("login-rejected")) return CtlText::OutcomeLoginRejected;
    if (key == QLatin1String("module-error")) return CtlText::OutcomeModuleError;
    if (key == QLatin1String("skipped")) return CtlText::OutcomeSkipped;
    if (key == QLatin1String("not-found")) return CtlText::OutcomeNotFound;
    if (key == QLatin1String("cancelled")) return CtlText::OutcomeCancelled;
    return CtlText::OutcomeNoAnswer;
}

void report(const QString& mac, const QString& ip, int kind, int status, const QString& message,
            const p7::BatchItem* item, const std::function<void(QJsonObject&)>& fields, QJsonArray& json)
{
    const QString key = QLatin1String(outcomeKey(status, item));
    if (jsonMode()) {
        QJsonObject o{{"mac", mac}, {"ip", ip}, {"kind", kindName(kind)}, {"outcome", key}, {"exit", status}};
        if (status != ExitDone)
            o.insert(QStringLiteral("error"), message);
        else if (fields)
            fields(o);
        json.append(o);
        return;
    }
    QString line = QStringLiteral("%1\t%2\t%3").arg(mac, ip.isEmpty() ? QStringLiteral("-") : ip,
                                                    ctlText(outcomeText(key)));
    if (status != ExitDone)
        line += QLatin1Char('\t') + message;
    printResult(line);
}

}  // namespace

bool isSingleModule(const QStringList& macArguments, bool all)
{
    return !all && macArguments.size() == 1;
}

std::optional<ModuleSelection> selectModules(const QStringList& macArguments, bool all)
{
    if (all == !macArguments.isEmpty()) {
        fail(ExitUsage, ctlText(CtlText::MacsOrAll));
        return std::nullopt;
    }
    ModuleSelection selection;
    selection.all = all;
    for (const QString& argument : macArguments) {
        const QString mac = normaliseMac(argument);
        if (mac.isEmpty()) {
            fail(ExitUsage, ctlText(CtlText::BadMac).arg(terminalSafe(argument)));
            return std::nullopt;
        }
        if (!selection.macs.contains(mac))
            selection.macs << mac;
    }
    return selection;
}

int batchItemStatus(const p7::BatchItem& item, QString& message)
{
    switch (item.outcome) {
    case p7::BatchOutcome::Done:
        return ExitDone;
    case p7::BatchOutcome::LoginRejected:
        message = langText("lang_Hint_PswdErr");
        return ExitLoginRejected;
    case p7::BatchOutcome::ModuleError:
        // The module's own verdicts say which error it was.
        if (verdictsOutcome(Verdicts{item.verdicts, 0}, message) == ExitDone)
            message = langText("lang_Hint_OtherErr");
        return ExitModuleError;
    case p7::BatchOutcome::Waiting:
    case p7::BatchOutcome::NoAnswer:
        message = ctlText(CtlText::NoAnswer);
        return ExitNoAnswer;
    case p7::BatchOutcome::Skipped:
        switch (item.skip) {
        case p7::SkipReason::Cancelled:
            message = ctlText(CtlText::OutcomeCancelled);
            return ExitInterrupted;
        case p7::SkipReason::NotBuilt:
            message = ctlText(CtlText::Refused).arg(item.detail);
            return ExitUsage;
        case p7::SkipReason::None:
        case p7::SkipReason::NotSupported:
            break;
        }
        message = langText("lang_Hint_VerIncompatible");
        return ExitModuleError;
    }
    return ExitNoAnswer;
}

void runBatch(const GlobalOptions& options, const ModuleSelection& selection,
              std::function<void(p7::ModuleBatch&)> start, std::function<void(QJsonObject&)> fields)
{
    NetSession* session = newSession(options);
    session->search({}, [=](const QList<FoundDevice>& found) {
        if (searchFailed(session))
            return;
        std::vector<p7::ModuleTarget> targets;
        QStringList missing;
        if (selection.all) {
            for (const FoundDevice& d : found)
                if (std::none_of(targets.begin(), targets.end(),
                                 [&](const p7::ModuleTarget& t) { return t.mac == d.mac; }))
                    targets.push_back(NetSession::targetOf(d));
        } else {
            for (const QString& mac : selection.macs) {
                const auto it = std::find_if(found.begin(), found.end(),
                                             [&](const FoundDevice& d) { return d.mac == mac; });
                if (it == found.end())
                    missing << mac;
                else
                    targets.push_back(NetSession::targetOf(*it));
            }
        }
        auto* batch = new p7::ModuleBatch(session->udp(), targets, session);
        catchInterrupts(batch, [batch] { batch->cancel(); });
        QObject::connect(batch, &p7::ModuleBatch::finished, batch, [=] {
            QJsonArray json;
            int worst = ExitDone;
            for (const p7::BatchItem& item : batch->items()) {
                QString message;
                const int status = batchItemStatus(item, message);
                worst = std::max(worst, status);
                report(item.target.mac, item.target.ip, item.target.kind, status, message, &item, fields, json);
            }
            for (const QString& mac : missing) {
                worst = std::max(worst, int(ExitNotFound));
                report(mac, {}, p7::KindNone, ExitNotFound, ctlText(CtlText::NotFound).arg(mac), nullptr, fields, json);
            }
            if (jsonMode())
                printJson(json);
            else if (batch->items().empty() && missing.isEmpty())
                note(ctlText(CtlText::NoModules));
            finish(worst);
        });
        start(*batch);
    });
}

}  // namespace p7ctl
