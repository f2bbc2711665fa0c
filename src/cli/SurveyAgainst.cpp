// SPDX-License-Identifier: GPL-3.0-or-later
#include "SurveyAgainst.h"

#include "Commands.h"
#include "CtlOutput.h"
#include "CtlTexts.h"
#include "NetSession.h"
#include "NetSteps.h"
#include "SurveyTexts.h"

#include "FileReader.h"
#include "KnownModules.h"
#include "Profile.h"

#include <QCommandLineParser>
#include <QJsonArray>

namespace p7ctl {

namespace {

const QString AgainstOption = QStringLiteral("against");

using p7::exporter::Presence;

QString presenceKey(Presence p)
{
    switch (p) {
    case Presence::Present: return QStringLiteral("present");
    case Presence::Missing: return QStringLiteral("missing");
    case Presence::New: return QStringLiteral("new");
    }
    return {};
}

QString presenceWords(Presence p)
{
    switch (p) {
    case Presence::Present: return surveyText(SurveyText::Present);
    case Presence::Missing: return surveyText(SurveyText::Missing);
    case Presence::New: return surveyText(SurveyText::New);
    }
    return {};
}

void report(const std::vector<p7::exporter::PresenceRow>& rows)
{
    int counts[3] = {};
    QJsonArray array;
    for (const auto& row : rows) {
        ++counts[int(row.presence)];
        const QString mac = QString::fromStdString(row.mac.text());
        const QString ip = row.found ? row.found->ip : row.known->ip;
        if (jsonMode()) {
            QJsonObject o{{"mac", mac}, {"state", presenceKey(row.presence)}, {"ip", ip}};
            if (row.found) {
                o.insert("name", row.found->nameText());
                o.insert("version", row.found->version);
                o.insert("kind", kindName(row.found->kind));
            } else if (!row.known->name.isEmpty()) {
                o.insert("name", row.known->name);
            }
            if (row.known && !row.known->ip.isEmpty())
                o.insert("known_ip", row.known->ip);
            array.append(o);
            continue;
        }
        printResult(QStringLiteral("%1\t%2\t%3").arg(mac, ip.isEmpty() ? QStringLiteral("-") : terminalSafe(ip),
                                                     presenceWords(row.presence)));
    }
    if (jsonMode())
        printJson(array);
    else
        note(surveyText(SurveyText::Count)
                 .arg(counts[int(Presence::Present)])
                 .arg(counts[int(Presence::Missing)])
                 .arg(counts[int(Presence::New)]));
    finish(counts[int(Presence::Missing)] > 0 ? ExitNotFound : ExitDone);
}

}  // namespace

void describeSurveyAgainst(CommandSyntax& syntax)
{
    syntax.addOption({AgainstOption,
                      QStringLiteral("Instead of reading the modules: compare one search with the modules FILE names "
                                     "(a desired-settings file, or what p7ctl --json search or survey printed before) "
                                     "and mark those that no longer answer (missing; exit status 2) and the new ones."),
                      QStringLiteral("FILE")});
}

bool runSurveyAgainst(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options)
{
    if (!parser.isSet(AgainstOption))
        return false;
    if (!args.isEmpty()) {
        fail(ExitUsage, surveyText(SurveyText::NoMac));
        return true;
    }
    const QString fileName = parser.value(AgainstOption);
    auto bytes = p7::ReadFileHead(fileName, p7::exporter::MaxKnownModulesBytes + 1);
    if (const QString* error = std::get_if<QString>(&bytes)) {
        fail(ExitLocalFailure, ctlText(CtlText::CannotRead).arg(terminalSafe(fileName), *error));
        return true;
    }
    auto known = p7::exporter::parseKnownModules(std::get<QByteArray>(bytes));
    if (const QString* error = std::get_if<QString>(&known)) {
        fail(ExitUsage, ctlText(CtlText::Refused).arg(QStringLiteral("%1: %2").arg(terminalSafe(fileName), *error)));
        return true;
    }
    NetSession* session = newSession(options);
    session->search(std::nullopt, [session, known = std::get<std::vector<p7::exporter::KnownModule>>(std::move(known))](
                                      const QList<p7::Module>& found) {
        if (searchFailed(session))
            return;
        report(p7::exporter::comparePresence(known, found));
    });
    return true;
}

}  // namespace p7ctl
