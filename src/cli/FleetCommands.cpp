// SPDX-License-Identifier: GPL-3.0-or-later
// plan, apply and survey: a fleet against a desired-settings file, and every module as it is
// (what configuration management tools gather as facts). The work is the operations library's
// FleetRun; this file reads the file, starts it and prints what it found.
#include "Commands.h"

#include "FleetExit.h"

#include "DemoUpgrade.h"
#include "CtlInterrupt.h"
#include "CtlOutput.h"
#include "CtlTexts.h"
#include "NetSession.h"
#include "NetSteps.h"
#include "SearchScope.h"
#include "SurveyAgainst.h"
#include "UpgradeCommand.h"

#include "FleetAddresses.h"
#include "FleetRun.h"
#include "NeighbourProbe.h"
#include "FleetTexts.h"
#include "Unit_AppLang.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>

#include <algorithm>

namespace p7ctl {

namespace {

const char* const FileFormatHelp =
    "The desired-settings file (JSON; - reads it from standard input):\n"
    "  {\n"
    "    \"shared\":  {\"BaudRate\": 9600, \"profile\": \"line.json\"},\n"
    "    \"modules\": {\n"
    "      \"02 77 00 00 00 12\": {\"ModName\": \"Line-3\", \"StaticIP\": \"192.168.0.12\"},\n"
    "      \"027700000013\": {\"ModName\": \"Line-4\",\n"
    "                       \"firmware\": {\"version\": 2007, \"file\": \"fw.bin\", \"sha256\": \"...\"}}\n"
    "    }\n"
    "  }\n"
    "\"modules\" gives one entry per module, by its MAC; \"shared\" is the part every entry starts\n"
    "from, and an entry's own values win. An entry names fields as \"p7ctl fields\" lists them\n"
    "(flat, or in \"base\", \"port\" and \"cloud\" groups as a profile), may take the fields of a\n"
    "profile (\"profile\": FILE; its address, MAC and login left out) and a firmware version with\n"
    "its image (\"firmware\": {\"version\", \"file\", \"sha256\"}; null in an entry drops the shared\n"
    "one). Files are found from the folder of the desired-settings file. An entry may name the\n"
    "site where its module stands (\"site\": NAME, see p7ctl site list): its ranges are searched by\n"
    "unicast as --site searches them, and a module found so is reached by its own address (its\n"
    "firmware cannot be upgraded from beyond a router). UserMAC cannot be set\n"
    "here. A module that refuses the login of --user/--password is read again with the Username\n"
    "and Password its entry gives. Every value is checked before anything is sent.\n";

const char* const PlanExitHelp =
    "Exit status: 0 nothing to change; 10 changes pending (a write not yet in effect among them);\n"
    "else the highest status of a module that failed (1 a value it cannot take, 2 not found, 3\n"
    "login rejected, 4 no answer, 5 module error or another version after an upgrade, 6 an image\n"
    "that cannot be read, or a change-history line that cannot be written), 130 Ctrl+C, as for\n"
    "every other command.\n";

bool chinese()
{
    return p7::CurrentUiLanguage() == p7::UiLanguage::Chinese;
}

// Both wordings are UTF-8 and the choice is made at each call. Callers chain arg() onto the
// result, so the two wordings of a text need the same placeholders, as the totals in report have.
QString pick(const char* en, const char* zh)
{
    return QString::fromUtf8(chinese() ? zh : en);
}

// The word for scripts, the same in either interface language. Waiting, Failed and NotFound all
// give "failed", so JSON tells a module that was not found by its exit status and not by this
// word.
QString stateKey(p7::FleetState state)
{
    switch (state) {
    case p7::FleetState::Unchanged: return QStringLiteral("unchanged");
    case p7::FleetState::Pending: return QStringLiteral("pending");
    case p7::FleetState::Changed: return QStringLiteral("changed");
    case p7::FleetState::Waiting:
    case p7::FleetState::Failed:
    case p7::FleetState::NotFound: break;
    }
    return QStringLiteral("failed");
}

// Unlike stateKey, this follows the interface language and words NotFound on its own. A module
// still Waiting reads as failed, which matches how report counts it.
QString stateWords(p7::FleetState state)
{
    switch (state) {
    case p7::FleetState::Unchanged: return pick("unchanged", "无需更改");
    case p7::FleetState::Pending: return pick("to change", "待更改");
    case p7::FleetState::Changed: return pick("changed", "已更改");
    case p7::FleetState::NotFound: return pick("not found", "未找到");
    case p7::FleetState::Waiting:
    case p7::FleetState::Failed: break;
    }
    return pick("failed", "失败");
}

QString valueText(const QJsonValue& v)
{
    if (v.isNull() || v.isUndefined())
        return pick("(none)", "（无）");
    // The quotes keep text apart from numbers and from no value: the string 80 prints as "80", the
    // number 80 as 80, and an empty string as "" instead of (none).
    if (v.isString())
        return QLatin1Char('"') + terminalSafe(v.toString()) + QLatin1Char('"');
    // Meant for numbers and booleans. A QVariant list or map has no string form, so an array or
    // object would print as empty text.
    return v.toVariant().toString();
}

QJsonObject firmwareJson(const p7::FleetFirmwareStep& fw)
{
    QJsonObject o{{"before", fw.before}, {"after", fw.wanted.version}, {"file", fw.wanted.file},
                  {"upgrade", fw.needed()}};
    // Hash and size come as a pair and are both left out while the hash is empty. The size is a
    // double because JSON numbers are; whole byte counts stay exact up to 2 to the power of 53.
    if (!fw.imageSha256.isEmpty()) {
        o.insert("sha256", fw.imageSha256);
        o.insert("size", static_cast<double>(fw.imageSize));
    }
    if (!fw.verdict.isEmpty())
        o.insert("verdict", fw.verdict);
    return o;
}

// A write that is not in effect yet (its restart never came): what it is waiting for.
QString notInEffectText(const p7::FleetModule& m)
{
    return p7::notInEffectText(m.found->answerAddress(), m.notInEffect);
}

void addNotInEffect(const p7::FleetModule& m, QJsonObject& o)
{
    if (m.notInEffect.isEmpty() || m.committed)
        return;
    o.insert("not_in_effect", notInEffectText(m));
    o.insert("pending_address", m.notInEffect);
}

QJsonObject moduleResultJson(const p7::FleetModule& m)
{
    const int status = fleetExitOf(m.failure);
    QJsonObject o{{"mac", QString::fromStdString(m.mac.text())}, {"result", stateKey(m.state)}, {"exit", status}};
    if (m.found) {
        o.insert("ip", m.found->ip);
        o.insert("name", m.found->nameText());
        o.insert("kind", kindName(m.found->kind));
        o.insert("version", m.found->version);
    }
    o.insert("found", m.found.has_value());
    QJsonArray changes;
    for (const p7::FleetFieldChange& c : m.diff.changes) {
        QJsonObject change{{"field", c.name}, {"before", c.before}, {"after", c.after}};
        if (c.secret)
            change.insert("secret", true);
        changes.append(change);
    }
    o.insert("changes", changes);
    o.insert("written", m.written);
    if (m.firmware)
        o.insert("firmware", firmwareJson(*m.firmware));
    if (m.loginFromFile)
        o.insert("login_from_file", true);
    addNotInEffect(m, o);
    if (m.committed)
        o.insert("committed", true);
    if (status != ExitDone)
        o.insert("error", m.detail);
    if (!m.historyError.isEmpty())
        o.insert("history_error", p7::fleetText(p7::FleetText::LocalHistory).arg(m.historyError));
    return o;
}

// A change-history line that could not be written (a full disk) fails the run as a local
// failure; what the module did stays as it was.
int withHistory(const p7::FleetModule& m, int status)
{
    return m.historyError.isEmpty() ? status : std::max(status, int(ExitLocalFailure));
}

void printModuleText(const p7::FleetModule& m)
{
    QString line = QStringLiteral("%1\t%2\t%3")
                       .arg(QString::fromStdString(m.mac.text()), m.found ? m.found->ip : QStringLiteral("-"),
                            stateWords(m.state));
    if (m.failure != p7::FleetFailure::None)
        line += QLatin1Char('\t') + terminalSafe(m.detail);
    printResult(line);
    const QString arrow = QStringLiteral(" → ");
    for (const p7::FleetFieldChange& c : m.diff.changes)
        printResult(c.secret ? QStringLiteral("    %1: %2").arg(c.name, pick("changed", "已更改"))
                             : QStringLiteral("    %1: %2%3%4").arg(c.name, valueText(c.before), arrow, valueText(c.after)));
    if (m.firmware && m.firmware->needed())
        printResult(QStringLiteral("    firmware: %1%2%3 (%4)")
                        .arg(m.firmware->before)
                        .arg(arrow)
                        .arg(m.firmware->wanted.version)
                        .arg(terminalSafe(m.firmware->wanted.file)));
    if (m.loginFromFile)
        note(QStringLiteral("%1: %2").arg(QString::fromStdString(m.mac.text()), p7::fleetText(p7::FleetText::LoginFromFile)));
    if (!m.notInEffect.isEmpty() && !m.committed)
        printResult(QStringLiteral("    %1").arg(terminalSafe(notInEffectText(m))));
    if (!m.historyError.isEmpty())
        printMessage(QStringLiteral("%1: %2").arg(QString::fromStdString(m.mac.text()),
                                                  terminalSafe(p7::fleetText(p7::FleetText::LocalHistory).arg(m.historyError))));
    if (!m.twins.isEmpty())
        note(ctlText(CtlText::SameMacTwice)
                 .arg(QString::fromStdString(m.mac.text()), (QStringList{m.found->answerAddress()} + m.twins).join(", ")));
}

// The results, and the exit status the run ends with.
void report(const p7::FleetRun& run)
{
    int worst = ExitDone;
    int counts[4] = {};  // pending, unchanged, changed, failed
    QJsonArray modules;
    for (const p7::FleetModule& m : run.modules()) {
        worst = std::max(worst, withHistory(m, fleetExitOf(m.failure)));
        switch (m.state) {
        case p7::FleetState::Pending: ++counts[0]; break;
        case p7::FleetState::Unchanged: ++counts[1]; break;
        case p7::FleetState::Changed: ++counts[2]; break;
        default: ++counts[3]; break;
        }
        if (jsonMode())
            modules.append(moduleResultJson(m));
        else
            printModuleText(m);
    }
    const bool plan = run.mode() == p7::FleetMode::Plan;
    if (jsonMode()) {
        QJsonObject o{{"modules", modules}, {"unchanged", counts[1]}, {"failed", counts[3]}};
        o.insert(plan ? "pending" : "changed", plan ? counts[0] : counts[2]);
        printJson(o);
    } else {
        note(plan ? pick("%1 to change, %2 unchanged, %3 failed.", "待更改 %1 个，无需更改 %2 个，失败 %3 个。")
                        .arg(counts[0]).arg(counts[1]).arg(counts[3])
                  : pick("%1 changed, %2 unchanged, %3 failed.", "已更改 %1 个，无需更改 %2 个，失败 %3 个。")
                        .arg(counts[2]).arg(counts[1]).arg(counts[3]));
    }
    if (plan && worst == ExitDone && counts[0] > 0)
        worst = ExitChangesPending;
    finish(worst);
}

void describeFleet(CommandSyntax& syntax)
{
    syntax.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("The desired-settings file (below); - for standard input."));
    describeSearchScope(syntax);
}

// The apply's upgrades go in waves, as "p7ctl upgrade" with several modules.
void describeApply(CommandSyntax& syntax)
{
    describeFleet(syntax);
    syntax.addOption({QStringLiteral("parallel"),
                      QStringLiteral("How many modules are upgraded at once after the first, which goes alone "
                                     "and must succeed (default 4; 1: one after another). Each module is "
                                     "upgraded as soon as its own write is over; modules on one address are "
                                     "never upgraded at once."),
                      QStringLiteral("N"), QString::number(p7::UpgradeWaves::DefaultParallel)});
    syntax.addOption({QStringLiteral("max-failures"),
                      QStringLiteral("How many upgrades may fail after the first before no further upgrade "
                                     "starts (default 2); the first may not fail. The modules not started say so."),
                      QStringLiteral("K"), QString::number(p7::UpgradeWaves::DefaultMaxFailures)});
}

// The run searches what the options' ranges and sites reach, beside the broadcast.
void searchAsOptionsSay(p7::FleetRun* run, NetSession* session)
{
    run->setUnicastSearch([session](QObject* owner) { return session->startRangeSearch(owner); });
}

// Each module's progress as it goes, on standard error also beside --json.
void showProgress(p7::FleetRun* run)
{
    QObject::connect(run, &p7::FleetRun::configured, run, [run](int index) {
        const p7::FleetModule& m = run->modules()[std::size_t(index)];
        printMessage(pick("%1: written and read back at %2", "%1：已写入并在 %2 读回")
                 .arg(QString::fromStdString(m.mac.text()), m.found->ip));
    });
    QObject::connect(run, &p7::FleetRun::upgradeStarted, run, [run](int index, int wave) {
        const p7::FleetModule& m = run->modules()[std::size_t(index)];
        printMessage(pick("%1: upgrade started at %2 (wave %3)", "%1：已在 %2 开始升级（第 %3 批）")
                 .arg(QString::fromStdString(m.mac.text()), m.found->ip)
                 .arg(wave));
    });
}

// A file refused before anything is sent: every reason, one a line below the file's name when
// there are several, and each in the JSON's "errors".
void refuseFile(const QString& fileName, const QStringList& whys, bool unreadable)
{
    const QString where = fileName == QLatin1String("-") ? pick("standard input", "标准输入") : terminalSafe(fileName);
    const bool several = whys.size() > 1;
    const QString detail = several ? QStringLiteral("\n  ") + whys.join(QStringLiteral("\n  ")) : whys.join(QString());
    fail(unreadable ? ExitLocalFailure : ExitUsage,
         unreadable ? ctlText(CtlText::CannotRead).arg(where, detail)
                    : ctlText(CtlText::Refused).arg(where + (several ? QStringLiteral(":") : QStringLiteral(": ")) + detail),
         QJsonObject{{QStringLiteral("errors"), QJsonArray::fromStringList(whys)}});
}

void runFleet(const QCommandLineParser& parser, p7::FleetMode mode, const QString& fileName, const GlobalOptions& options,
              const p7::UpgradeWaves& waves = p7::UpgradeWaves::defaults())
{
    auto loaded = p7::loadFleetFile(fileName, secretKeyFile(options).value_or(std::filesystem::path()));
    if (const auto* error = std::get_if<p7::FleetFileError>(&loaded))
        return refuseFile(fileName, error->details.isEmpty() ? QStringList{error->detail} : error->details, error->unreadable);
    p7::FleetFile file = std::get<p7::FleetFile>(std::move(loaded));
    const auto refuse = [fileName](const QStringList& whys) {
        QStringList safe;
        for (const QString& why : whys)
            safe << terminalSafe(why);
        refuseFile(fileName, safe, false);
    };
    // The addresses in the scope they go to (loopback only in the demo), before anything is sent.
    if (const QStringList whys = p7::fleetAddressRefusals(file, p7::AddressScope{options.scope().IsLoopback()}); !whys.isEmpty())
        return refuse(whys);
    // The sites the file names are searched as --site would search them.
    QStringList sites;
    for (const p7::FleetEntry& entry : file.entries)
        if (!entry.site.isEmpty() && !sites.contains(entry.site, Qt::CaseInsensitive))
            sites << entry.site;
    GlobalOptions scoped = options;
    if (addSearchSites(parser, sites, scoped))
        return;  // said, and the program ends with its code
    NetSession* session = newSession(scoped);
    const auto start = [=] {
        auto* run = new p7::FleetRun(session->udp(), mode, file, session);
        searchAsOptionsSay(run, session);
        run->setUpgradeWaves(waves);
        if (options.demo)
            run->setUpgradeNetwork(p7::DemoUpgradeNetwork(*options.demo));
        QObject::connect(run, &p7::FleetRun::searched, run, [session] { searchFailed(session); });
        QObject::connect(run, &p7::FleetRun::finished, run, [run] { report(*run); });
        showProgress(run);
        catchInterrupts(run, [run] { run->cancel(); });
        run->start();
    };
    if (!p7::givesAddresses(file))
        return start();
    // An address another module or this computer answers from is no entry's: asked before anything else goes.
    session->search(std::nullopt, [=](const QList<p7::Module>& found) {
        if (searchFailed(session))
            return;
        std::vector<p7::Ipv4Address> pc;
        for (const p7::Ipv4Subnet& n : session->udp().bindingNetworks())
            pc.push_back(n.address());
        if (const QStringList whys = p7::fleetAddressRefusals(file, p7::AddressScope{options.scope().IsLoopback()},
                                                              std::vector<p7::Module>(found.begin(), found.end()), pc);
            !whys.isEmpty()) {
            return refuse(whys);
        }
        // The assign's rule: an address a host on the LAN answers for is taken too.
        const QList<quint32> ask = p7::addressesToProbe(file, std::vector<p7::Module>(found.begin(), found.end()));
        if (!p7::NeighbourProbe::available() || ask.isEmpty())
            return start();
        auto* probe = new p7::NeighbourProbe(session);
        QObject::connect(probe, &p7::NeighbourProbe::finished, session, [=](const QSet<quint32>& answered) {
            if (auto why = p7::lanHostRefusal(file, answered))
                return refuse({*why});
            start();
        });
        probe->probe(ask, session->udp().bindingNetworks());
    });
}

void runPlan(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options)
{
    runFleet(parser, p7::FleetMode::Plan, args.at(0), options);
}

void runApply(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options)
{
    // Numbers the waves cannot take are refused before the search.
    const auto waves = upgradecmd::wavesOf(parser);
    if (!waves)
        return;  // said, and the program ends with its code
    runFleet(parser, p7::FleetMode::Apply, args.at(0), options, *waves);
}

void describeSurvey(CommandSyntax& syntax)
{
    syntax.addPositionalArgument(QStringLiteral("MAC"), QStringLiteral("Only these modules (default: every one)."),
                                 QStringLiteral("[MAC...]"));
    describeSearchScope(syntax);
    describeSurveyAgainst(syntax);
}

void runSurvey(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options)
{
    if (runSurveyAgainst(parser, args, options))
        return;
    std::vector<p7::MacAddress> only;
    for (const QString& a : args) {
        const auto mac = p7::MacAddress::parse(a.trimmed().toStdString());
        if (!mac)
            return fail(ExitUsage, ctlText(CtlText::BadMac).arg(terminalSafe(a)));
        only.push_back(*mac);
    }
    NetSession* session = newSession(options);
    auto* run = new p7::FleetRun(session->udp(), p7::FleetMode::Survey, {}, session);
    searchAsOptionsSay(run, session);
    QObject::connect(run, &p7::FleetRun::searched, run, [session] { searchFailed(session); });
    QObject::connect(run, &p7::FleetRun::finished, run, [run, only] {
        // Nobody answered: said, and not found (an empty list is no survey).
        if (run->modules().empty() && only.empty())
            return fail(ExitNotFound, p7::fleetText(p7::FleetText::NobodyAnswered));
        QJsonArray array;
        int worst = ExitDone;
        for (const p7::FleetModule& m : run->modules()) {
            if (!only.empty() && std::find(only.begin(), only.end(), m.mac) == only.end())
                continue;
            const p7::Module& d = *m.found;
            QJsonObject o = m.read ? moduleJson(d.kind, d.macText(), p7::recordsOf(*m.read)) : QJsonObject{};
            o.insert("ip", d.ip);
            o.insert("name", d.nameText());
            o.insert("mac", d.macText());
            o.insert("version", d.version);
            o.insert("kind", kindName(d.kind));
            o.insert("local_ip", d.route.local);
            addNotInEffect(m, o);
            const int status = fleetExitOf(m.failure);
            worst = std::max(worst, status);
            o.insert("exit", status);
            if (status != ExitDone)
                o.insert("error", m.detail);
            if (jsonMode()) {
                array.append(o);
                continue;
            }
            printResult(QStringLiteral("%1\t%2\t%3\t%4\t%5")
                            .arg(d.ip, terminalSafe(d.nameText()), d.macText())
                            .arg(d.version)
                            .arg(kindName(d.kind)));
            if (status != ExitDone)
                printMessage(QStringLiteral("%1: %2").arg(d.macText(), terminalSafe(m.detail)));
            if (!m.notInEffect.isEmpty())
                printResult(QStringLiteral("    %1").arg(terminalSafe(notInEffectText(m))));
            for (const char* group : {"base", "port", "cloud"}) {
                const QJsonObject fields = o.value(QLatin1String(group)).toObject();
                for (auto it = fields.begin(); it != fields.end(); ++it)
                    printResult(QStringLiteral("    %1 = %2").arg(it.key(), terminalSafe(it.value().toVariant().toString())));
            }
        }
        for (const p7::MacAddress& mac : only)
            if (std::none_of(run->modules().begin(), run->modules().end(), [&](const p7::FleetModule& m) { return m.mac == mac; })) {
                worst = std::max(worst, int(ExitNotFound));
                const QString text = ctlText(CtlText::NotFound).arg(QString::fromStdString(mac.text()));
                if (jsonMode())
                    array.append(QJsonObject{{"mac", QString::fromStdString(mac.text())}, {"error", text}, {"exit", ExitNotFound}});
                else
                    printMessage(text);
            }
        if (jsonMode())
            printJson(array);
        finish(worst);
    });
    catchInterrupts(run, [run] { run->cancel(); });
    run->start();
}

// Joined when help is asked for; plan and apply share the text.
QString fleetHelp()
{
    return QLatin1String(FileFormatHelp) + QLatin1Char('\n') + QLatin1String(PlanExitHelp);
}

}  // namespace

void addFleetCommands(QList<Command>& list)
{
    list.append({"plan", "FILE",
                 "Compares the modules with a desired-settings file and prints, per module, the fields that would "
                 "change (before → after; a password only as changed) and the firmware that would be loaded. "
                 "Sends no write. Exit status 10 when changes are pending.",
                 1, 1, describeFleet, runPlan, fleetHelp});
    list.append({"apply", "FILE",
                 "Writes the modules that differ from a desired-settings file, each on its own reply, searches "
                 "for each again after its restart (at its new address), reads it back and upgrades the firmware "
                 "that differs; prints changed, unchanged or failed per module. Every module is read and checked "
                 "first: a value one of them cannot take, or an image that will not do, refuses the whole apply "
                 "before anything is written. A module that already holds the file's values gets no write; one "
                 "whose write is not yet in effect (its restart never came) gets the restart or end-write alone. "
                 "Each module's firmware is upgraded as soon as its own write is over, beside the others' writes, in "
                 "waves (--parallel, --max-failures). After Ctrl+C each module's line says what it took.",
                 1, 1, describeApply, runApply, fleetHelp});
    list.append({"survey", "[MAC...]",
                 "Searches and reads every module (or the ones named): what search lists and the fields of a read, "
                 "secrets masked, and a write not yet in effect. Exit status 2 when no module answers.",
                 0, -1, describeSurvey, runSurvey});
}

}  // namespace p7ctl
