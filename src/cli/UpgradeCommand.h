// SPDX-License-Identifier: GPL-3.0-or-later
// What the upgrade command's parts share: the names and exit statuses of the verdicts, their JSON,
// the checks of the options and the image read once.
#pragma once

#include "CtlContext.h"
#include "UpgradeEngine.h"
#include "UpgradeQueue.h"

#include <QCommandLineParser>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace p7ctl {
namespace upgradecmd {

// Verdict names are the same in either language: scripts compare them.
struct VerdictInfo {
    p7::UpgradeVerdict verdict;
    const char* name;
    int exitCode;
};

inline constexpr VerdictInfo Verdicts[] = {
    {p7::UpgradeVerdict::Succeeded, "succeeded", ExitDone},
    {p7::UpgradeVerdict::Failed, "failed", ExitLocalFailure},
    {p7::UpgradeVerdict::Mismatch, "mismatch", ExitModuleError},
    {p7::UpgradeVerdict::TimedOut, "timed out", ExitNoAnswer},
    {p7::UpgradeVerdict::Cancelled, "cancelled", ExitInterrupted},
    {p7::UpgradeVerdict::ServedOther, "served to another MAC", ExitModuleError},
    {p7::UpgradeVerdict::Abandoned, "abandoned", ExitInterrupted},
};

const VerdictInfo& infoOf(p7::UpgradeVerdict verdict);
bool chinese();
// Text of this command in the current language.
QString pick(const char* en, const char* cn);

// What the engine knows of a verdict beyond its name, for scripts.
QJsonObject reasonJson(const p7::UpgradeNote& reason);
QJsonObject imageJson(const p7::UpgradeImage& image);
void insertAll(QJsonObject& into, const QJsonObject& from);
// The line on standard output for a verdict: its name, or what it means in full where the name
// alone would hide it (how far an abandoned transfer got, who took the image).
QString verdictLine(p7::UpgradeVerdict verdict, const std::optional<p7::UpgradeNote>& reason, int sent, int blocks);

// The options checked before the engine is started: a mistake here wakes no module.
std::optional<QString> checkOptions(const QString& ip, const QString& macText, const QString& mac,
                                    const QString& localIp, bool localIpGiven, const p7::NetScope& scope);
// Reads the image once and says what it is, before anything is sent; an image whose digest is
// not the one expected (digest not empty) ends the program: nullopt. A file that cannot be
// served is handed on as it is: the engine reports it as the failed verdict, naming the file.
std::optional<p7::ImageLoad> loadImage(const QString& file, const QString& digest);

// --parallel and --max-failures, checked; nullopt when either is wrong (the program ends).
std::optional<p7::UpgradeWaves> wavesOf(const QCommandLineParser& parser);
// The modules, in waves (UpgradeQueueCommand.cpp); one module reports its verdict alone, as a
// single upgrade always has.
void runQueue(const QStringList& ips, const QStringList& macTexts, const QString& file, const QString& digest,
              const QString& localIp, bool localIpGiven, const p7::UpgradeWaves& waves, const GlobalOptions& options);

}  // namespace upgradecmd
}  // namespace p7ctl
