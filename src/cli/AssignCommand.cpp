// SPDX-License-Identifier: GPL-3.0-or-later
// assign: modules given addresses of their own, over a range (--first, for the named MACs or
// every module that shares its address with another) or from a plan file of mac,ip[,name[,mask[,gateway]]]. The
// plan is checked against what the search found and what the LAN answers for before anything
// is sent; each module is read and written on its own reply, then found again at its new address.
#include "BatchSteps.h"
#include "Commands.h"
#include "CtlInterrupt.h"
#include "CtlOutput.h"
#include "CtlTexts.h"
#include "NetSteps.h"

#include "AddressAssignment.h"
#include "AddressPlanner.h"
#include "AssignTexts.h"
#include "NeighbourProbe.h"
#include "Outcomes.h"
#include "SharedAnswers.h"
#include "Unit_AppLang.h"

#include <QCommandLineParser>
#include <QJsonArray>

#include <algorithm>

namespace p7ctl {

namespace {

// A restarted module takes this long before it answers again, unless told otherwise.
constexpr int DefaultRestartWaitMs = 3000;
// The least time to look for the modules at their new addresses; a session with a longer answer
// wait raises it.
constexpr int DefaultFindWithinMs = 15000;

bool chinese()
{
    return p7::CurrentUiLanguage() == p7::UiLanguage::Chinese;
}

void describeAssign(CommandSyntax& parser)
{
    parser.addPositionalArgument(QStringLiteral("MAC"),
                                 QStringLiteral("The modules to give addresses to (with --first), or the only modules "
                                                "a plan acts on (with --plan: its rows for others are listed as "
                                                "not selected, a MAC it has no row for as left alone)."),
                                 QStringLiteral("[MAC...]"));
    parser.addOption({QStringLiteral("first"), QStringLiteral("The first address of the range."), QStringLiteral("IP")});
    parser.addOption({QStringLiteral("mask"),
                      QStringLiteral("The subnet mask (default 255.255.255.0; with --plan, each module keeps its own)."),
                      QStringLiteral("M"), QStringLiteral("255.255.255.0")});
    parser.addOption({QStringLiteral("gateway"),
                      QStringLiteral("The gateway (default: each module keeps its own)."), QStringLiteral("G")});
    parser.addOption({QStringLiteral("dhcp"), QStringLiteral("Set the modules to DHCP instead of a range.")});
    parser.addOption({QStringLiteral("shared"),
                      QStringLiteral("Every module that answers from the same address as another.")});
    parser.addOption({QStringLiteral("order"),
                      QStringLiteral("The order in which the modules get their addresses and are written: mac (by "
                                     "MAC, the default) or given (the order of the MACs named, or of the plan's "
                                     "rows; with --shared, of the answers to the search). The window gives them "
                                     "in its list's order."),
                      QStringLiteral("mac|given"), QStringLiteral("mac")});
    parser.addOption({QStringLiteral("plan"),
                      QStringLiteral("A CSV of mac,ip[,name[,mask[,gateway]]] rows (a header line is allowed; the results window's "
                                     "CSV is one); rows whose MAC does not answer are reported, not guessed."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("restart-wait"),
                      QStringLiteral("How long the modules take to restart, in milliseconds (default 3000), "
                                     "before they are looked for at their new addresses."),
                      QStringLiteral("MS")});
    parser.addOption({QStringLiteral("dry-run"),
                      QStringLiteral("Only print which module would get which address, and which addresses are "
                                     "skipped and why; exits 0 when it could plan (a row it would skip is "
                                     "said with its own status).")});
}

// An address in the entry wins even under DHCP; only an entry without one is shown as the word
// DHCP.
QString entryAddress(const p7::PlanEntry& e, const p7::AddressSettings& s)
{
    return s.dhcp && e.address.isEmpty() ? QStringLiteral("DHCP") : e.address;
}

// One module's line or JSON object; name: the name it has after (empty: not known).
void report(const QString& mac, const QString& oldIp, const QString& newIp, const QString& key, int status,
            const QString& message, QJsonArray& json, const QString& name = {})
{
    if (jsonMode()) {
        QJsonObject o{{"mac", mac}, {"old_ip", oldIp}, {"new_ip", newIp}, {"outcome", key}, {"exit", status}};
        if (!name.isEmpty())
            o.insert("name", name);
        if (!message.isEmpty())
            o.insert(status == ExitDone ? QStringLiteral("detail") : QStringLiteral("error"), message);
        json.append(o);
        return;
    }
    // Every line keeps its columns: a module's name is anyone's to set, so it is made safe.
    QString line = QStringLiteral("%1\t%2\t%3\t%4\t%5")
                       .arg(mac, oldIp.isEmpty() ? QStringLiteral("-") : oldIp,
                            newIp.isEmpty() ? QStringLiteral("-") : newIp, key,
                            name.isEmpty() ? QStringLiteral("-") : terminalSafe(name));
    if (!message.isEmpty())
        line += QLatin1Char('\t') + message;
    printResult(line);
}

// What the plan leaves out: skipped addresses as remarks, modules skipped and plan rows not
// found as results. The highest status among them.
int reportLeftOut(const p7::AddressPlan& plan, QJsonArray& json)
{
    int worst = ExitDone;
    for (const p7::PlanEntry& e : plan.entries) {
        switch (e.kind) {
        case p7::PlanEntryKind::Assign:
            break;
        case p7::PlanEntryKind::SkippedAddress:
            note(ctlText(CtlText::AddressSkipped).arg(e.address, e.reason));
            break;
        case p7::PlanEntryKind::SkippedModule:
            worst = std::max(worst, int(ExitModuleError));
            report(e.module.macText(), e.module.ip, {}, QStringLiteral("skipped"), ExitModuleError, e.reason, json,
                   e.module.nameText());
            break;
        case p7::PlanEntryKind::NotFound:
            worst = std::max(worst, int(ExitNotFound));
            report(QString::fromStdString(e.mac.text()), {}, e.address, QStringLiteral("not-found"), ExitNotFound,
                   e.reason, json);
            break;
        // Nothing asked of these: no failure.
        case p7::PlanEntryKind::NotSelected:
            report(e.module.macText(), e.module.ip, e.address, QStringLiteral("not-selected"), ExitDone, e.reason, json,
                   e.module.nameText());
            break;
        case p7::PlanEntryKind::LeftAlone:
            report(e.module.macText(), e.module.ip, {}, QStringLiteral("left-alone"), ExitDone, e.reason, json,
                   e.module.nameText());
            break;
        case p7::PlanEntryKind::Unchanged:
            report(e.module.macText(), e.module.ip, e.address, QStringLiteral("unchanged"), ExitDone, e.reason, json,
                   e.nameToBe());
            break;
        }
    }
    return worst;
}

void printDryRun(const p7::AddressPlan& plan, QJsonArray json)
{
    const QString kept = p7::assignText(p7::AssignText::MaskKept);
    for (const p7::PlanEntry& e : plan.entries) {
        if (e.kind != p7::PlanEntryKind::Assign)
            continue;
        // Every field the assign changes: the address, the mask and the gateway (or that they stay).
        const QString mask = e.mask.isEmpty() ? kept : e.mask;
        const QString gateway = e.gateway.isEmpty() ? kept : e.gateway;
        if (jsonMode()) {
            QJsonArray one;
            report(e.module.macText(), e.module.ip, entryAddress(e, plan.settings), QStringLiteral("planned"),
                   ExitDone, e.name, one, e.nameToBe());
            QJsonObject o = one.first().toObject();
            if (!plan.settings.dhcp) {
                o.insert("mask", e.mask.isEmpty() ? QJsonValue() : QJsonValue(e.mask));
                o.insert("gateway", e.gateway.isEmpty() ? QJsonValue() : QJsonValue(e.gateway));
            }
            json.append(o);
            continue;
        }
        const QString detail = plan.settings.dhcp ? QString()
                                                  : p7::assignText(p7::AssignText::MaskAndGateway).arg(mask, gateway);
        report(e.module.macText(), e.module.ip, entryAddress(e, plan.settings), QStringLiteral("planned"), ExitDone,
               detail, json, e.nameToBe());
    }
    // A dry run sends nothing: a row it would skip or not find is said, with its own status, and
    // is no failure of the run.
    reportLeftOut(plan, json);
    if (jsonMode())
        printJson(json);
    finish(ExitDone);
}

void runAssignment(NetSession* session, const p7::AddressPlan& plan, int restartWaitMs, const QJsonArray& missing,
                   int missingWorst)
{
    auto* assignment = new p7::AddressAssignment(session->udp(), plan, session);
    p7::AddressAssignment::Timing timing;
    timing.restartMs = restartWaitMs;
    timing.findWithinMs = std::max(DefaultFindWithinMs, session->udp().answerWaitMs());
    assignment->setTiming(timing);
    catchInterrupts(assignment, [assignment] { assignment->cancel(); });
    QObject::connect(assignment, &p7::AddressAssignment::finished, assignment, [=] {
        QJsonArray json = missing;
        int worst = missingWorst;
        for (int i = 0; i < int(assignment->items().size()); ++i) {
            const p7::BatchItem& item = assignment->items()[std::size_t(i)];
            QString message;
            const QString detail = assignment->itemDetail(i, chinese());
            const int status = batchItemStatus(item, message, detail);
            if (assignment->collided(i))
                message = detail;  // no verdict of the module's: the collision is the whole story
            worst = std::max(worst, status);
            const p7::Module& before = assignment->before(i);
            const QString newIp = !assignment->foundAddress(i).isEmpty() ? assignment->foundAddress(i)
                                                                         : assignment->plannedAddress(i);
            const QString name = assignment->itemName(i);
            report(before.macText(), before.ip, newIp.isEmpty() ? QStringLiteral("DHCP") : newIp,
                   p7::OutcomeKey(item), status, status == ExitDone ? detail : message, json,
                   name.isEmpty() ? before.nameText() : name);
        }
        worst = std::max(worst, reportLeftOut(plan, json));
        if (jsonMode())
            printJson(json);
        finish(worst);
    });
    assignment->start();
}

// An empty result means that fail() has already reported the reason and set the status, so the
// caller has only to return. An unreadable file is a local failure, a file with wrong rows a usage
// error.
std::optional<std::vector<p7::PlanRow>> readPlan(const QString& fileName)
{
    auto loaded = p7::LoadPlanBytes(fileName);
    if (const QString* why = std::get_if<QString>(&loaded)) {
        fail(ExitLocalFailure, ctlText(CtlText::PlanUnreadable).arg(terminalSafe(fileName), *why));
        return std::nullopt;
    }
    auto parsed = p7::ParsePlanFile(std::get<QByteArray>(loaded));
    if (auto* errors = std::get_if<QStringList>(&parsed)) {
        // Each error is cleaned by itself and joined afterwards, so the line breaks between the
        // errors are the ones added here.
        QStringList safe;
        for (const QString& e : *errors)
            safe << terminalSafe(e);
        fail(ExitUsage, ctlText(CtlText::PlanRefused).arg(terminalSafe(fileName)) + QLatin1Char('\n') +
                            safe.join(QLatin1Char('\n')));
        return std::nullopt;
    }
    return std::get<std::vector<p7::PlanRow>>(parsed);
}

void runAssign(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options)
{
    const bool withPlan = parser.isSet(QStringLiteral("plan"));
    const bool shared = parser.isSet(QStringLiteral("shared"));
    const bool dhcp = parser.isSet(QStringLiteral("dhcp"));
    const bool withFirst = parser.isSet(QStringLiteral("first"));
    // A range needs its modules; a plan names them itself.
    const bool rangeOk = !withPlan && (withFirst != dhcp) && (shared != !args.isEmpty());
    const bool planOk = withPlan && !withFirst && !dhcp && !shared;
    if (!rangeOk && !planOk)
        return fail(ExitUsage, ctlText(CtlText::AssignNeeds));
    const QString orderText = parser.value(QStringLiteral("order")).trimmed().toLower();
    if (orderText != QLatin1String("mac") && orderText != QLatin1String("given"))
        return fail(ExitUsage, ctlText(CtlText::BadOrder).arg(terminalSafe(parser.value(QStringLiteral("order")))));
    const p7::PlanOrder order = orderText == QLatin1String("mac") ? p7::PlanOrder::Mac : p7::PlanOrder::Given;
    int restartWaitMs = DefaultRestartWaitMs;
    if (parser.isSet(QStringLiteral("restart-wait"))) {
        bool ok = false;
        restartWaitMs = parser.value(QStringLiteral("restart-wait")).trimmed().toInt(&ok);
        if (!ok || restartWaitMs < 0)
            return fail(ExitUsage, ctlText(CtlText::BadRestartWait)
                                       .arg(terminalSafe(parser.value(QStringLiteral("restart-wait")))));
    }
    // A plan without --mask keeps each module's own mask (and gateway); a range needs one.
    const QString maskText = withPlan && !parser.isSet(QStringLiteral("mask")) ? QString()
                                                                                : parser.value(QStringLiteral("mask"));
    auto settings = p7::ParseAddressSettings(parser.value(QStringLiteral("first")), maskText,
                                             parser.value(QStringLiteral("gateway")), dhcp, withFirst,
                                             p7::AddressScope{options.scope().IsLoopback()});
    if (const QString* why = std::get_if<QString>(&settings))
        return fail(ExitUsage, terminalSafe(*why));
    std::vector<p7::PlanRow> rows;
    if (withPlan) {
        auto read = readPlan(parser.value(QStringLiteral("plan")));
        if (!read)
            return;
        rows = *read;
    }
    const bool named = !args.isEmpty();  // with a plan: the only modules it acts on
    const auto selection = shared || (withPlan && !named) ? std::optional<ModuleSelection>(ModuleSelection{})
                                                          : selectModules(args, false);
    if (!selection)
        return;
    const bool dryRun = parser.isSet(QStringLiteral("dry-run"));
    const p7::AddressSettings s = std::get<p7::AddressSettings>(settings);

    NetSession* session = newSession(options);
    session->search(std::nullopt, [=](const QList<p7::Module>& found) {
        if (searchFailed(session))
            return;
        p7::AddressUse use;
        use.found.assign(found.begin(), found.end());
        for (const p7::Ipv4Subnet& n : session->udp().bindingNetworks())
            use.pcAddresses.insert(n.address().value());
        QJsonArray missingJson;
        int missingWorst = ExitDone;
        std::vector<p7::Module> modules;
        const auto once = [&](const p7::Module& m) {
            if (std::none_of(modules.begin(), modules.end(), [&](const p7::Module& t) { return t.mac == m.mac; }))
                modules.push_back(m);
        };
        if (shared) {
            p7::SharedAnswers answers;
            for (const p7::Module& m : found)
                answers.add(m);
            for (const p7::Module& m : found)
                if (answers.sharesAddress(m))
                    once(m);
        } else {
            for (const QString& mac : selection->macs) {
                const auto it = std::find_if(found.begin(), found.end(), [&](const p7::Module& m) { return m.macText() == mac; });
                if (it != found.end()) {
                    once(*it);
                } else {
                    missingWorst = ExitNotFound;
                    report(mac, {}, {}, QStringLiteral("not-found"), ExitNotFound, ctlText(CtlText::NotFound).arg(mac),
                           missingJson);
                }
            }
        }
        if (!withPlan && modules.empty() && missingJson.isEmpty())
            return fail(ExitNotFound, ctlText(CtlText::AssignNothing));
        // The planner orders them: by MAC unless --order given.
        const p7::AddressPlanner::Maker make =
            withPlan ? p7::AddressPlanner::fromRows(rows, named ? std::optional(modules) : std::nullopt, s, order)
                     : p7::AddressPlanner::fromRange(modules, s, order);
        auto* probe = p7::NeighbourProbe::available() ? new p7::NeighbourProbe(session) : nullptr;
        auto* planner = new p7::AddressPlanner(make, use, probe, session->udp().bindingNetworks(), session);
        QObject::connect(planner, &p7::AddressPlanner::ready, session, [=](const p7::AddressPlan& plan) {
            // Named MACs that did not answer are in missingJson (printed already in text).
            if (dryRun)
                return printDryRun(plan, missingJson);
            if (plan.assignments().empty()) {
                QJsonArray json = missingJson;
                const int worst = std::max(missingWorst, reportLeftOut(plan, json));
                // A plan in effect already is no failure: it had nothing to do.
                const bool inEffect = worst == ExitDone && std::any_of(plan.entries.begin(), plan.entries.end(),
                    [](const p7::PlanEntry& e) { return e.kind == p7::PlanEntryKind::Unchanged; });
                if (jsonMode())
                    printJson(json);
                else
                    note(ctlText(inEffect ? CtlText::AssignUnchanged : CtlText::AssignNothing));
                return finish(inEffect ? int(ExitDone) : std::max(worst, int(ExitNotFound)));
            }
            runAssignment(session, plan, restartWaitMs, missingJson, missingWorst);
        });
        planner->start();
    });
}

}  // namespace

void addAssignCommand(QList<Command>& list)
{
    list.append({"assign", "--first IP [--mask M] [--gateway G] MAC...|--shared, or --plan FILE [MAC...]; --order mac|given",
                 "Gives modules addresses of their own, by MAC unless --order given (one result per module: mac, "
                 "old_ip, new_ip, outcome, name).",
                 0, -1, describeAssign, runAssign});
}

}  // namespace p7ctl
