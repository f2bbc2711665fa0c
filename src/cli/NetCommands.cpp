// SPDX-License-Identifier: GPL-3.0-or-later
// search, read, write, restart and reset: the network commands of p7ctl.
#include "Commands.h"
#include "CtlOutput.h"
#include "CtlTexts.h"
#include "BatchSteps.h"
#include "NetSteps.h"
#include "SearchScope.h"

#include "AddressRefusalTexts.h"
#include "AssignBlocks.h"
#include "AssignTexts.h"
#include "FleetTexts.h"
#include "GbkCodec.h"
#include "ModuleBatch.h"
#include "SharedAnswers.h"

#include <QCommandLineParser>
#include <QJsonArray>

namespace p7ctl {

namespace {

void describeMac(CommandSyntax& parser)
{
    parser.addPositionalArgument(QStringLiteral("MAC"), QStringLiteral("The module's MAC address."));
    describeSearchScope(parser);
}

void describeSearch(CommandSyntax& parser)
{
    describeSearchScope(parser);
    parser.addOption({QStringLiteral("check-login"),
                      QStringLiteral("Also read every module found, to tell which still keep the factory login "
                                     "(factory_login in JSON, \"factory-login\" in the marks).")});
}

// The marks of a search line: modules that share their address, or their MAC, with another,
// those whose new address is written but not in effect, and those still on the factory login;
// "-" for none, so that every line has the same columns.
QString marksOf(const p7::Module& m, const p7::SharedAnswers& shared, bool factoryLogin)
{
    QStringList marks;
    if (shared.sharesAddress(m))
        marks << QStringLiteral("shared-ip");
    if (shared.sharesMac(m))
        marks << QStringLiteral("shared-mac");
    if (!m.pendingAddress().isEmpty())
        marks << QStringLiteral("not-in-effect");
    if (factoryLogin)
        marks << QStringLiteral("factory-login");
    return marks.isEmpty() ? QStringLiteral("-") : marks.join(QLatin1Char(','));
}

void printSearch(NetSession* session, const QList<p7::Module>& found, const QMap<quint64, bool>& factoryLogins)
{
    p7::SharedAnswers shared;
    for (const p7::Module& d : found)
        shared.add(d);
    QJsonArray array;
    // The binding by its number as well as its address, as scripts have always read it.
    const auto bindingOf = [session](const p7::Module& m) {
        for (int i = 0; i < session->udp().bindingCount(); ++i)
            if (session->udp().bindingAddress(i) == m.route.local)
                return i;
        return -1;
    };
    for (const p7::Module& d : found) {
        const QString name = d.nameText();
        // Known only for the modules a read reached.
        const auto known = factoryLogins.constFind(d.mac.key());
        const bool factoryLogin = known != factoryLogins.cend() && *known;
        if (jsonMode()) {
            QJsonObject o{{"ip", d.ip},
                          {"name", name},
                          {"mac", d.macText()},
                          {"version", d.version},
                          {"kind", kindName(d.kind)},
                          {"binding", bindingOf(d)},
                          {"local_ip", d.route.local},
                          {"shared_ip", shared.sharesAddress(d)},
                          {"shared_mac", shared.sharesMac(d)}};
            if (known != factoryLogins.cend())
                o.insert(QStringLiteral("factory_login"), *known);
            if (const QString pending = d.pendingAddress(); !pending.isEmpty()) {
                o.insert(QStringLiteral("not_in_effect"), p7::notInEffectText(d.answerAddress(), pending));
                o.insert(QStringLiteral("pending_address"), pending);
            }
            // Found by --range or --site: reached by its own address, in that site.
            if (d.reachedByUnicast()) {
                o.insert(QStringLiteral("reached_at"), d.route.destination);
                o.insert(QStringLiteral("site"), d.site);
            }
            array.append(o);
        } else {
            // One module per line, fields split by tabs: the name from the module cannot add
            // either, nor steer the terminal. The marks come next; a module found by --range or
            // --site ends with the site it was found in ("-" for a range given alone).
            QString line = QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8")
                               .arg(d.ip, terminalSafe(name), d.macText())
                               .arg(d.version)
                               .arg(kindName(d.kind))
                               .arg(bindingOf(d))
                               .arg(d.route.local, marksOf(d, shared, factoryLogin));
            if (d.reachedByUnicast())
                line += QLatin1Char('\t') + (d.site.isEmpty() ? QStringLiteral("-") : terminalSafe(d.site));
            printResult(line);
            if (const QString pending = d.pendingAddress(); !pending.isEmpty())
                note(d.macText() + QStringLiteral(": ") + p7::notInEffectText(d.answerAddress(), pending));
        }
    }
    if (jsonMode())
        printJson(array);
    else if (found.isEmpty())
        note(ctlText(CtlText::NoModules));
    finish(ExitDone);
}

void runSearch(const QCommandLineParser& parser, const QStringList&, const GlobalOptions& options)
{
    const bool checkLogin = parser.isSet(QStringLiteral("check-login"));
    NetSession* session = newSession(options);
    // The callback may run after runSearch has returned, so it captures the session pointer and
    // the flag by value.
    session->search(std::nullopt, [=](const QList<p7::Module>& found) {
        if (searchFailed(session))
            return;
        std::vector<p7::Module> readable;
        // Keeps one module per MAC, the first that answered, and only those that are configurable.
        // The logins are stored by MAC, so a second read of the same MAC could only overwrite the
        // first result.
        for (const p7::Module& m : found)
            if (m.configurable() && std::none_of(readable.begin(), readable.end(),
                                                 [&](const p7::Module& r) { return r.mac == m.mac; }))
                readable.push_back(m);
        // With no login check asked for, or nothing to read, the list is printed at once. The
        // empty map marks every login as unknown.
        if (!checkLogin || readable.empty())
            return printSearch(session, found, {});
        // Each module's read says which login it keeps; one that does not answer stays unknown.
        auto* batch = new p7::ModuleBatch(session->udp(), readable, session);
        QObject::connect(batch, &p7::ModuleBatch::finished, batch, [=] {
            QMap<quint64, bool> factoryLogins;
            // Only a finished read that brought records adds an entry. A module that failed gets
            // none, and printSearch then leaves its "factory_login" out instead of claiming false.
            for (const p7::BatchItem& item : batch->items())
                if (item.outcome == p7::BatchOutcome::Done && item.before)
                    factoryLogins.insert(item.target.mac.key(), p7::KeepsFactoryLogin(item.before->base));
            // This runs inside the batch's own signal, so a direct delete would destroy the sender
            // while it is still emitting. deleteLater waits for the event loop, by which time the
            // items have been copied into the map.
            batch->deleteLater();
            printSearch(session, found, factoryLogins);
        });
        // No change is passed in, as only the records the read leaves in item.before are of use
        // here. The handler above is connected first, so the end of the batch is not missed.
        batch->runReadThenWrite({}, p7::CloudReply::NotNeeded);
    });
}

void runRead(const QCommandLineParser&, const QStringList& args, const GlobalOptions& options)
{
    NetSession* session = newSession(options);
    // The steps are chained by callbacks: find the module, read it, then print and finish. The
    // later ones run after this function may have returned, hence the captures by value.
    withModule(session, args.at(0), true, [=](const p7::Module& device) {
        readModule(session, device, [=](const ReadResult& read) {
            QJsonObject json = moduleJson(device.kind, device.macText(), read.records);
            // Judged from the records themselves and not from the JSON made of them for display.
            const bool factoryLogin = p7::KeepsFactoryLogin(read.records.base);
            if (jsonMode()) {
                json.insert(QStringLiteral("factory_login"), factoryLogin);
                printJson(json);
            } else {
                // Printed ahead of the records, because it is derived from them and is no field
                // that write could take.
                printResult(QStringLiteral("factory_login = %1").arg(factoryLogin ? "true" : "false"));
                printRecordsText(device.kind, device.macText(), json);
            }
            finish(ExitDone);
        });
    });
}

void describeWrite(CommandSyntax& parser)
{
    describeMac(parser);
    parser.addPositionalArgument(QStringLiteral("FIELD=VALUE"),
                                 QStringLiteral("Record fields to change; numbers are decimal. The fields "
                                                "are listed below and by \"p7ctl fields\"."),
                                 QStringLiteral("FIELD=VALUE..."));
    parser.addOption({QStringLiteral("verify"),
                      QStringLiteral("Read the module back: every named field must hold what was asked, "
                                     "every other field what it held before.")});
    parser.addOption({QStringLiteral("cloud"),
                      QStringLiteral("Also write the cloud block (XB); needed to change CloudId or CloudPswd.")});
    describeSearchScope(parser);
}

// What an address field alone tells, whatever the module's mask: 0.0.0.0, loopback out of the
// scope, multicast, reserved; a mask that is no run of ones. Empty when it may go on.
std::optional<QString> addressFieldRefusal(const QString& name, const QString& value, p7::AddressScope scope)
{
    const auto a = p7::Ipv4Address::parse(value.toStdString());
    if (!a)
        return std::nullopt;  // the field table has refused it already
    const p7::ModuleAddress shown{*a, a->value(), a};
    std::optional<p7::AddressRefusal> why;
    if (name == QLatin1String("StaticIP"))
        why = p7::CheckUnicast(*a, scope);
    else if (name == QLatin1String("GatewayIP") && a->value() != 0 && p7::CheckUnicast(*a, scope))
        why = p7::AddressRefusal::GatewayUnusable;
    else if (name == QLatin1String("SubnetMask") && !p7::IsContiguousMask(a->value()))
        why = p7::AddressRefusal::BadMask;
    if (!why)
        return std::nullopt;
    return QStringLiteral("%1: %2").arg(name, p7::addressRefusalText(*why, shown));
}

// The assignments checked on scratch records, so that a bad one stops everything before a single
// datagram is sent. The field names, or nothing after a failure.
std::optional<QStringList> checkAssignments(const Assignments& assignments, bool withCloud, p7::AddressScope scope)
{
    ModuleRecords scratch;
    QStringList named;
    for (const auto& [name, value] : assignments) {
        if (auto error = assignRecordField(scratch, name, value)) {
            fail(ExitUsage, ctlText(CtlText::Refused).arg(*error));
            return std::nullopt;
        }
        if (auto refused = addressFieldRefusal(name, value.trimmed(), scope)) {
            fail(ExitUsage, ctlText(CtlText::Refused).arg(*refused));
            return std::nullopt;
        }
        if (isCloudField(name) && !withCloud) {
            fail(ExitUsage, ctlText(CtlText::Refused)
                                .arg(QStringLiteral("%1: %2").arg(name, profileText(ProfileText::NeedsCloudOption))));
            return std::nullopt;
        }
        named << name;
    }
    return named;
}

void runWrite(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options)
{
    auto split = splitAssignments(args.mid(1));
    if (auto* error = std::get_if<QString>(&split))
        return fail(ExitUsage, *error);
    const Assignments assignments = std::get<Assignments>(split);
    const bool withCloud = parser.isSet(QStringLiteral("cloud"));
    const p7::AddressScope scope{options.scope().IsLoopback()};
    const auto named = checkAssignments(assignments, withCloud, scope);
    if (!named)
        return;
    const bool verify = parser.isSet(QStringLiteral("verify"));
    NetSession* session = newSession(options);
    withModuleToWrite(session, args.at(0), [=](const p7::Module& device, const QList<p7::Module>& found) {
        // An address another module or this computer answers from is no module's new one.
        for (const auto& [name, value] : assignments) {
            if (name != QLatin1String("StaticIP"))
                continue;
            const QString ip = p7::Ipv4Address::parse(value.toStdString()).value_or(p7::Ipv4Address()).text().c_str();
            for (const p7::Module& m : found)
                if (m.mac != device.mac && m.answerAddress() == ip)
                    return fail(ExitUsage, ctlText(CtlText::AddressTaken)
                                               .arg(ip, p7::assignText(p7::AssignText::ModuleHasIt).arg(m.macText())));
            for (const p7::Ipv4Subnet& n : session->udp().bindingNetworks())
                if (QString::fromStdString(n.address().text()) == ip)
                    return fail(ExitUsage,
                                ctlText(CtlText::AddressTaken).arg(ip, p7::assignText(p7::AssignText::ThisPcHasIt)));
        }
        WriteRequest request;
        request.scope = scope;
        request.change = [assignments](const ModuleRecords& module) -> std::variant<ModuleRecords, QString> {
            ModuleRecords records = module;
            for (const auto& [name, value] : assignments)
                if (auto error = assignRecordField(records, name, value))
                    return *error;
            return records;
        };
        request.named = *named;
        request.withCloud = withCloud;
        request.verify = verify;
        writeRecords(session, device, request, [=](bool verified) {
            const QString fields = named->join(QStringLiteral(", "));
            succeed(ctlText(verified ? CtlText::WrittenVerified : CtlText::Written).arg(device.macText(), fields),
                    QJsonObject{{"mac", device.macText()},
                                {"kind", kindName(device.kind)},
                                {"written", QJsonArray::fromStringList(*named)},
                                {"verified", verified}});
        });
    });
}

void describeModules(CommandSyntax& parser)
{
    // The MAC list may be left empty when --all is given, so the table entries for restart and
    // reset set no minimum.
    parser.addPositionalArgument(QStringLiteral("MAC"),
                                 QStringLiteral("The modules' MAC addresses. With more than one, or with --all, "
                                                "every module gets its own result line (with --json one array "
                                                "of {mac, ip, kind, outcome, exit, error}), and the exit status "
                                                "is the highest of theirs."),
                                 QStringLiteral("MAC..."));
    parser.addOption({QStringLiteral("all"), QStringLiteral("Every module that answers the search.")});
    describeSearchScope(parser);
}

// One command to one module or several, paced and matched by the engine's batch.
void runCommandOn(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options,
                  std::uint8_t code, CtlText doneText, const char* doneKey)
{
    // Without a selection the command goes no further, and no batch is started.
    const auto selection = selectModules(args, parser.isSet(QStringLiteral("all")));
    if (!selection)
        return;
    BatchOutput output;
    // The single-module texts are given as functions, because the MAC they print belongs to the
    // module the batch has handled.
    output.singleLine = [doneText](const p7::Module& m) { return ctlText(doneText).arg(m.macText()); };
    // Only the pointer to the key is captured, so the text must outlive this call. The string
    // literals passed by runRestart and runReset do; a temporary buffer would not. The result for
    // a restart is {"mac": ..., "restarted": true}.
    output.singleJson = [doneKey](const p7::Module& m) {
        return QJsonObject{{"mac", m.macText()}, {QLatin1String(doneKey), true}};
    };
    // The command code is all that differs between restart and reset on the batch side, so both
    // share the same selection and result output.
    runBatch(options, *selection, [code](p7::ModuleBatch& batch) { batch.runCommand(code); }, output);
}

void runRestart(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options)
{
    runCommandOn(parser, args, options, p7::CmdRestart, CtlText::Restarted, "restarted");
}

void runReset(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options)
{
    // Sent as soon as the selection is made: nothing in this path asks for confirmation, with
    // --all as well.
    runCommandOn(parser, args, options, p7::CmdFactoryReset, CtlText::ResetDone, "reset");
}

}  // namespace

void addNetCommands(QList<Command>& list)
{
    list.append({"search", "", "Lists every module that answers: ip, name, mac, version, kind, binding, local_ip, "
                 "marks (shared-ip, shared-mac, not-in-effect, factory-login; JSON: shared_ip, shared_mac, not_in_effect "
                 "with pending_address, factory_login), and for a "
                 "module found by --range or --site the site (\"-\" for a range given alone; in JSON "
                 "reached_at and site).",
                 0, 0, describeSearch, runSearch});
    list.append({"read", "MAC", "Reads the module's base and port records, and cloud when it sends one.",
                 1, 1, describeMac, runRead});
    list.append({"write", "MAC FIELD=VALUE...", "Reads the module, changes the named fields and writes them back.",
                 2, -1, describeWrite, runWrite, recordFieldsHelp});
    list.append({"restart", "MAC...|--all", "Restarts the modules.", 0, -1, describeModules, runRestart});
    list.append({"reset", "MAC...|--all", "Restores the modules' factory settings.", 0, -1, describeModules,
                 runReset});
}

}  // namespace p7ctl
