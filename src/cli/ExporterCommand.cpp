// SPDX-License-Identifier: GPL-3.0-or-later
// p7ctl exporter: the Prometheus exporter over the same UDP service every network command uses
// (its login, kept logins, scope and --demo), until it is stopped. The exporter itself lives in
// src/exporter; this file reads the command line and starts it.
#include "Commands.h"
#include "CtlOutput.h"
#include "CtlTexts.h"
#include "ExporterCtlTexts.h"
#include "NetSession.h"
#include "NetSteps.h"
#include "SearchScope.h"

#include "Exporter.h"
#include "FleetFile.h"
#include "SignalPipe.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace p7ctl {

namespace {

const QString ListenOption = QStringLiteral("listen");
const QString FleetOption = QStringLiteral("fleet");

// "127.0.0.1:9727", "[::1]:9727"; port 0: any free one.
std::optional<std::pair<QHostAddress, quint16>> parseListen(const QString& text)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok, 10);
    const QHostAddress address(host);
    if (!ok || port > 65535 || address.isNull())
        return std::nullopt;
    return std::pair{address, quint16(port)};
}

void describeExporter(CommandSyntax& syntax)
{
    syntax.addOption({ListenOption,
                      QStringLiteral("Where to listen for scrapes (default 127.0.0.1:%1; port 0: any free one, "
                                     "printed at start). Another address only when it must: anyone who reaches "
                                     "it can make the exporter search.")
                          .arg(p7::exporter::DefaultExporterPort),
                      QStringLiteral("ADDRESS:PORT")});
    syntax.addOption({FleetOption,
                      QStringLiteral("The desired-settings file (as for p7ctl plan): the modules it names are read "
                                     "on every probe, their differing fields and firmware reported; one whose "
                                     "StaticIP a site or range probe covers and that does not answer is down there."),
                      QStringLiteral("FILE")});
    syntax.addOption({QStringLiteral("site"),
                      QStringLiteral("A site of the settings file (p7ctl site list) that /probe?site=NAME may ask "
                                     "for; may be given again."),
                      QStringLiteral("NAME")});
    syntax.addOption({QStringLiteral("rate"),
                      QStringLiteral("Requests a second of the unicast search of sites and ranges, 1-1000."),
                      QStringLiteral("N")});
    syntax.addOption({QStringLiteral("yes"), QStringLiteral("Serve a site of more than 1024 addresses.")});
    // Known to the parser so that the search options read alike everywhere; a range is asked
    // for per scrape (/probe?range=), not when the exporter starts.
    QCommandLineOption range(QStringLiteral("range"), QString(), QStringLiteral("R"));
    range.setFlags(QCommandLineOption::HiddenFromHelp);
    syntax.addOption(range);
}

QString exporterHelp()
{
    return QStringLiteral(
        "Pages: /probe?target=MAC or ?target=ADDRESS (one module), ?site=NAME, ?range=R (at most 1024\n"
        "addresses), with &read=1 to read each module too (p7_module_factory_login); /metrics (the\n"
        "exporter's own). Each scrape is answered within its X-Prometheus-Scrape-Timeout-Seconds with\n"
        "what was found by then. Scrapes waiting at the same time share one search. --wait sets the\n"
        "answer wait of that search and of the reads (default 1000 ms). The exporter searches and reads\n"
        "only: it never writes to a module. It runs until stopped (SIGTERM, Ctrl+C).");
}

void runExporter(const QCommandLineParser& parser, const QStringList&, const GlobalOptions& options)
{
    if (parser.isSet(QStringLiteral("range")))
        return fail(ExitUsage, exporterCtlText(ExporterCtlText::NoRangeOption));
    p7::exporter::ExporterSettings settings;
    if (parser.isSet(ListenOption)) {
        const auto listen = parseListen(parser.value(ListenOption));
        if (!listen)
            return fail(ExitUsage,
                        exporterCtlText(ExporterCtlText::BadListen).arg(terminalSafe(parser.value(ListenOption))));
        settings.address = listen->first;
        settings.port = listen->second;
    }
    if (parser.isSet(FleetOption)) {
        const QString fileName = parser.value(FleetOption);
        auto loaded = p7::loadFleetFile(fileName);
        if (const auto* error = std::get_if<p7::FleetFileError>(&loaded))
            return fail(error->unreadable ? ExitLocalFailure : ExitUsage,
                        error->unreadable ? ctlText(CtlText::CannotRead).arg(terminalSafe(fileName), error->detail)
                                          : ctlText(CtlText::Refused).arg(QStringLiteral("%1: %2").arg(terminalSafe(fileName), error->detail)));
        settings.fleet = std::get<p7::FleetFile>(std::move(loaded));
    }
    settings.context.scope = rangeScopeOf(options.scope());
    settings.context.chinese = options.chinese;
    settings.http.chinese = options.chinese;
    for (const QString& name : parser.values(QStringLiteral("site")))
        settings.context.sites[name];  // a site whose every entry was refused still answers, empty
    for (const p7::RangeEntry& entry : options.ranges)
        settings.context.sites[entry.site].push_back(entry);
    settings.rangePerSecond = options.rangePerSecond;
    settings.answerWaitMs = options.waitGiven ? options.waitMs : 1000;

    NetSession* session = newSession(options);
    auto* exporter = new p7::exporter::Exporter(session->udp(), settings, session);
    const QString host = settings.address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(settings.address.toString())
                             : settings.address.toString();
    QString error;
    if (!exporter->listen(error))
        return fail(ExitLocalFailure,
                    exporterCtlText(ExporterCtlText::CannotListen).arg(host).arg(settings.port).arg(error));
    const QString where = QStringLiteral("%1:%2").arg(host).arg(exporter->port());
    printMessage(exporterCtlText(ExporterCtlText::Listening).arg(where));
    if (!settings.address.isLoopback())
        printMessage(exporterCtlText(ExporterCtlText::NotLoopback).arg(host));
    p7::CatchStopSignals(exporter, {p7::StopSignal::Interrupt, p7::StopSignal::Terminate, p7::StopSignal::HangUp},
                         [](p7::StopSignal) { finish(ExitDone); });
}

}  // namespace

void addExporterCommand(QList<Command>& list)
{
    list.append({"exporter", "",
                 "Serves the modules to Prometheus: /probe?target=MAC|ADDRESS, ?site=NAME or ?range=R answers "
                 "one search (and reads, when asked) per scrape; /metrics the exporter's own figures. Never "
                 "writes to a module.",
                 0, 0, describeExporter, runExporter, exporterHelp});
}

}  // namespace p7ctl
