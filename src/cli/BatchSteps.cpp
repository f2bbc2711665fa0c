// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchSteps.h"

#include "Commands.h"
#include "CtlInterrupt.h"
#include "CtlOutput.h"
#include "CtlTexts.h"
#include "NetSteps.h"

#include "Outcomes.h"
#include "Unit_AppLang.h"

#include <QJsonArray>

#include <algorithm>

namespace p7ctl {

namespace {

// Runs one command on one or several modules and turns the outcomes into output and an exit
// status. selectModules checks the arguments first; runBatch then searches, matches the answers
// with the selection and builds a ModuleBatch, which the caller's start function sets to work.
// When the batch has finished, a single named MAC gives one plain result or failure, while several
// give a line or JSON object each and the highest status among them.
bool chinese()
{
    return p7::CurrentUiLanguage() == p7::UiLanguage::Chinese;
}

// Any key not listed reads as no answer, so a new outcome needs its own line here. Only the text
// output goes through this; JSON carries the key itself.
CtlText outcomeText(const QString& key)
{
    if (key == QLatin1String("done")) return CtlText::OutcomeDone;
    if (key == QLatin1String("login-rejected")) return CtlText::OutcomeLoginRejected;
    if (key == QLatin1String("module-error")) return CtlText::OutcomeModuleError;
    if (key == QLatin1String("skipped")) return CtlText::OutcomeSkipped;
    if (key == QLatin1String("not-found")) return CtlText::OutcomeNotFound;
    if (key == QLatin1String("cancelled")) return CtlText::OutcomeCancelled;
    if (key == QLatin1String("other-address")) return CtlText::OutcomeOtherAddress;
    if (key == QLatin1String("unsure")) return CtlText::OutcomeUnsure;
    return CtlText::OutcomeNoAnswer;
}

// One module's line of a several-module result.
void report(const QString& mac, const QString& ip, int kind, const QString& key, int status, const QString& message,
            const std::function<void(QJsonObject&)>& fields, QJsonArray& json)
{
    if (jsonMode()) {
        QJsonObject o{{"mac", mac}, {"ip", ip}, {"kind", kindName(kind)}, {"outcome", key}, {"exit", status}};
        // The caller's own fields are added only for a module that is done; a failed one gets the
        // error in their place.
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

std::optional<ModuleSelection> selectModules(const QStringList& macArguments, bool all)
{
    // Exactly one of the two must be given. With all set and no MACs this compares true with false
    // and passes; all with a MAC, or neither, compares equal and is refused.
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
        // Compared after normalising, so one MAC written in two ways counts once and is sent one
        // command.
        if (!selection.macs.contains(mac))
            selection.macs << mac;
    }
    return selection;
}

void runBatch(const GlobalOptions& options, const ModuleSelection& selection,
              std::function<void(p7::ModuleBatch&)> start, const BatchOutput& output)
{
    NetSession* session = newSession(options);
    const std::optional<p7::MacAddress> stopAt =
        selection.single() ? p7::MacAddress::parse(selection.macs.front().toStdString()) : std::nullopt;
    session->search(stopAt, [=](const QList<p7::Module>& found) {
        if (searchFailed(session))
            return;
        const QMap<QString, QStringList> twins = sharedMacs(found);
        std::vector<p7::Module> targets;
        QStringList missing;
        if (selection.all) {
            // One command per MAC: the datagram names the MAC, so it reaches every module under it.
            for (const p7::Module& m : found)
                if (std::none_of(targets.begin(), targets.end(), [&](const p7::Module& t) { return t.mac == m.mac; }))
                    targets.push_back(m);
        } else {
            for (const QString& mac : selection.macs) {
                const auto it = std::find_if(found.begin(), found.end(), [&](const p7::Module& m) { return m.macText() == mac; });
                if (it == found.end())
                    missing << mac;
                else
                    targets.push_back(*it);
            }
        }
        for (const p7::Module& m : targets)
            if (const auto twin = twins.find(m.macText()); twin != twins.end())
                note(ctlText(CtlText::SameMacTwice).arg(m.macText(), twin->join(QStringLiteral(", "))));
        if (selection.single() && targets.empty())
            return fail(ExitNotFound, ctlText(CtlText::NotFound).arg(selection.macs.front()));
        if (selection.all && targets.empty())
            return fail(ExitNotFound, ctlText(CtlText::NoneAnswered));
        auto* batch = new p7::ModuleBatch(session->udp(), targets, session);
        catchInterrupts(batch, [batch] { batch->cancel(); });
        QObject::connect(batch, &p7::ModuleBatch::finished, batch, [=] {
            if (selection.single()) {
                const p7::BatchItem& item = batch->items().front();
                QString message;
                const int status = batchItemStatus(item, message, batch->itemDetail(0, chinese()));
                // A command to a MAC that several modules answer under reached all of them: JSON says so too.
                const auto twin = twins.find(item.target.macText());
                const QJsonObject shared = twin == twins.end()
                                               ? QJsonObject{}
                                               : QJsonObject{{"shared_mac", QJsonArray::fromStringList(*twin)}};
                if (status != ExitDone)
                    return fail(status, message, shared);
                QJsonObject o = output.singleJson(item.target);
                for (auto it = shared.begin(); it != shared.end(); ++it)
                    o.insert(it.key(), it.value());
                QString line = output.singleLine(item.target);
                if (twin != twins.end())
                    line += QLatin1Char(' ') + ctlText(CtlText::SameMacReached)
                                                   .arg(item.target.macText(), twin->join(QStringLiteral(", ")));
                return succeed(line, o);
            }
            QJsonArray json;
            int worst = ExitDone;
            for (int i = 0; i < int(batch->items().size()); ++i) {
                const p7::BatchItem& item = batch->items()[std::size_t(i)];
                QString message;
                const int status = batchItemStatus(item, message, batch->itemDetail(i, chinese()));
                worst = std::max(worst, status);
                report(item.target.macText(), item.target.ip, item.target.kind, p7::OutcomeKey(item), status, message,
                       output.fields, json);
                if (const auto twin = twins.find(item.target.macText()); twin != twins.end() && jsonMode()) {
                    QJsonObject o = json.last().toObject();
                    o.insert("shared_mac", QJsonArray::fromStringList(*twin));
                    json[json.size() - 1] = o;
                }
            }
            for (const QString& mac : missing) {
                worst = std::max(worst, int(ExitNotFound));
                report(mac, {}, p7::KindNone, QStringLiteral("not-found"), ExitNotFound,
                       ctlText(CtlText::NotFound).arg(mac), output.fields, json);
            }
            if (jsonMode())
                printJson(json);
            finish(worst);
        });
        start(*batch);
    });
}

}  // namespace p7ctl
