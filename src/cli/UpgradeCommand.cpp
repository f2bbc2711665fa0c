// upgrade: loads a firmware image into one module by BOOTP and TFTP.
#include "Commands.h"
#include "CtlOutput.h"
#include "CtlTexts.h"

#include "Unit_ProFun.h"
#include "UpgradeEngine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonObject>

namespace p7ctl {

namespace {

struct VerdictInfo {
    p7::UpgradeVerdict verdict;
    const char* name;
    int exitCode;
};

constexpr VerdictInfo Verdicts[] = {
    {p7::UpgradeVerdict::Succeeded, "succeeded", ExitDone},
    {p7::UpgradeVerdict::Failed, "failed", ExitLocalFailure},
    {p7::UpgradeVerdict::Mismatch, "mismatch", ExitModuleError},
    {p7::UpgradeVerdict::TimedOut, "timed out", ExitNoAnswer},
};

void describeUpgrade(QCommandLineParser& parser)
{
    parser.addOption({QStringLiteral("ip"), QStringLiteral("The address the module is given."),
                      QStringLiteral("IP")});
    parser.addOption({QStringLiteral("mac"), QStringLiteral("The module's MAC address."),
                      QStringLiteral("MAC")});
    parser.addOption({QStringLiteral("file"),
                      QStringLiteral("The firmware image (its 4-byte hardware tag first)."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("local-ip"),
                      QStringLiteral("This computer's address on the module's segment (default: found "
                                     "from --ip)."),
                      QStringLiteral("IP")});
}

void runUpgrade(const QCommandLineParser& parser, const GlobalOptions& options)
{
    const QString ip = parser.value(QStringLiteral("ip"));
    const QString mac = normaliseMac(parser.value(QStringLiteral("mac")));
    const QString file = parser.value(QStringLiteral("file"));
    if (ip.isEmpty() || file.isEmpty() || mac.isEmpty())
        return fail(ExitUsage, QStringLiteral("upgrade: --ip IP, --mac MAC and --file FILE are needed"));

    auto* engine = new p7::UpgradeEngine(QCoreApplication::instance());
    const QString localIp = parser.isSet(QStringLiteral("local-ip"))
                                ? parser.value(QStringLiteral("local-ip"))
                                : QString::fromStdString(p7::FindLocalIP(ip.toStdString()));
    engine->setLocalIP(localIp);

    QObject::connect(engine, &p7::UpgradeEngine::statusChanged, engine,
                     [](const QString& key, const QString& suffix) {
                         printMessage(langText(key.toUtf8().constData()) + suffix);
                     });
    QObject::connect(engine, &p7::UpgradeEngine::detailChanged, engine, [](const QString& text) {
        if (!text.isEmpty())
            printMessage(text);
    });
    QObject::connect(engine, &p7::UpgradeEngine::messageRequested, engine, [](const QString& key) {
        fail(ExitLocalFailure, langText(key.toUtf8().constData()));
    });
    QObject::connect(engine, &p7::UpgradeEngine::finished, engine,
                     [engine, options](p7::UpgradeVerdict verdict) {
                         for (const VerdictInfo& v : Verdicts) {
                             if (v.verdict != verdict)
                                 continue;
                             if (options.json)
                                 printJson(QJsonObject{{"verdict", QLatin1String(v.name)}});
                             else
                                 printResult(QLatin1String(v.name));
                             engine->exit();
                             return finish(v.exitCode);
                         }
                     });

    switch (engine->start({ip, mac, file})) {
    case p7::UpgradeStart::Started:
        break;
    case p7::UpgradeStart::NoClient:
    case p7::UpgradeStart::NoFileName:
        return finish(ExitUsage);
    case p7::UpgradeStart::NoSameNetwork:
        return finish(ExitLocalFailure);
    }
}

}  // namespace

void addUpgradeCommand(QList<Command>& list)
{
    list.append({"upgrade", "--ip IP --mac MAC --file FILE [--local-ip IP]",
                 "Loads new firmware into the module: progress on standard error, one verdict.",
                 describeUpgrade, runUpgrade});
}

}  // namespace p7ctl
