// SPDX-License-Identifier: GPL-3.0-or-later
// upgrade: loads a firmware image into one module, or several in waves, by BOOTP and TFTP, on
// the queue both front ends use (one module is a queue of one). The image is read once, shown
// (size, hardware tag, SHA-256) and checked before any module is woken.
#include "UpgradeCommand.h"

#include "Commands.h"
#include "CtlOutput.h"
#include "CtlTexts.h"

#include "Unit_AppLang.h"
#include "LocalAddresses.h"
#include "Unit_ProFun.h"
#include "UpgradeEngine.h"

#include <QCommandLineParser>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace p7ctl {
namespace upgradecmd {

const VerdictInfo& infoOf(p7::UpgradeVerdict verdict)
{
    for (const VerdictInfo& v : Verdicts)
        if (v.verdict == verdict)
            return v;
    return Verdicts[1];
}

bool chinese()
{
    return p7::CurrentUiLanguage() == p7::UiLanguage::Chinese;
}

QString pick(const char* en, const char* cn)
{
    return QString::fromUtf8(chinese() ? cn : en);
}

// What the engine knows of a verdict beyond its name, for scripts.
QJsonObject reasonJson(const p7::UpgradeNote& reason)
{
    QJsonObject o{{"reason", p7::upgradeNoteText(reason, chinese())}};
    if (reason.kind == p7::UpgradeNote::Kind::ModuleError)
        o.insert("moduleError", QJsonObject{{"code", reason.code}, {"message", reason.text}});
    if (reason.kind == p7::UpgradeNote::Kind::OtherModule)
        o.insert("servedMac", reason.mac);
    return o;
}

QJsonObject imageJson(const p7::UpgradeImage& image)
{
    return {{"size", static_cast<double>(image.size)}, {"tag", p7::tagText(image.tag)}, {"sha256", image.sha256Hex()}};
}

void insertAll(QJsonObject& into, const QJsonObject& from)
{
    for (auto it = from.begin(); it != from.end(); ++it)
        into.insert(it.key(), it.value());
}

// The line on standard output for a verdict: its name, or what it means in full where the name
// alone would hide it (how far an abandoned transfer got, who took the image).
QString verdictLine(p7::UpgradeVerdict verdict, const std::optional<p7::UpgradeNote>& reason, int sent, int blocks)
{
    if (verdict == p7::UpgradeVerdict::Abandoned)
        return p7::abandonedText(sent, blocks, false);
    if (verdict == p7::UpgradeVerdict::ServedOther && reason)
        return QStringLiteral("served to MAC %1, not the target").arg(reason->mac);
    return QLatin1String(infoOf(verdict).name);
}

// The options checked before the engine is started: a mistake here wakes no module.
std::optional<QString> checkOptions(const QString& ip, const QString& macText, const QString& mac,
                                    const QString& localIp, bool localIpGiven, const p7::NetScope& scope)
{
    if (mac.isEmpty())
        return ctlText(CtlText::BadUpgradeMac).arg(terminalSafe(macText));
    if (!fourPartAddress(ip))
        return ctlText(CtlText::BadUpgradeIp).arg(terminalSafe(ip));
    if (!localIpGiven)
        return std::nullopt;
    const auto local = scope.LocalIPList(p7::GetLocalNetworks);
    const std::string address = localIp.trimmed().toStdString();
    if (!local || std::find(local->begin(), local->end(), address) == local->end())
        return ctlText(CtlText::LocalIpNotLocal).arg(terminalSafe(localIp));
    // The engine would quietly take another address for a target on another segment.
    const auto networks = scope.LocalNetworks(p7::GetLocalNetworks).value_or(std::vector<p7::Ipv4Subnet>{});
    if (!p7::OnSegmentOf(ip.toStdString(), address, networks))
        return ctlText(CtlText::LocalIpOtherSegment).arg(terminalSafe(localIp), terminalSafe(ip));
    return std::nullopt;
}

// Reads the image once and says what it is, before anything is sent; an image whose digest is
// not the one expected ends the program. A file that cannot be served is handed on as it is:
// the engine reports it as the failed verdict, naming the file and why.
std::optional<p7::ImageLoad> loadImage(const QString& file, const QString& digest)
{
    p7::ImageLoad load = p7::loadUpgradeImage(file);
    if (!load.image)
        return load;
    const p7::UpgradeImage& image = *load.image;
    note(pick("Image %1: %2", "固件 %1：%2").arg(terminalSafe(image.path), p7::imageIdentityText(image, chinese())));
    if (!digest.isEmpty() && digest != image.sha256Hex()) {
        fail(ExitUsage,
             pick("The image's SHA-256 is %1, not the %2 of --sha256: no module was woken.",
                  "固件的SHA-256为 %1，不是 --sha256 给出的 %2：未唤醒任何模块。")
                 .arg(image.sha256Hex(), digest),
             QJsonObject{{"image", imageJson(image)}});
        return std::nullopt;
    }
    return load;
}

}  // namespace upgradecmd

namespace {

using namespace upgradecmd;

void describeUpgrade(CommandSyntax& parser)
{
    parser.addOption({QStringLiteral("ip"),
                      QStringLiteral("The address the module is given. Several modules: repeat it, or a "
                                     "comma-separated list, in the order of --mac."),
                      QStringLiteral("IP")});
    parser.addOption({QStringLiteral("mac"),
                      QStringLiteral("The module's MAC address. Several modules: repeat it, or a "
                                     "comma-separated list; they are upgraded in waves (--parallel)."),
                      QStringLiteral("MAC")});
    parser.addOption({QStringLiteral("parallel"),
                      QStringLiteral("Several modules: how many are upgraded at once after the first, which "
                                     "goes alone and must succeed (default 4; 1: one after another). Modules "
                                     "on one address are never upgraded at once."),
                      QStringLiteral("N"), QString::number(p7::UpgradeWaves::DefaultParallel)});
    parser.addOption({QStringLiteral("max-failures"),
                      QStringLiteral("Several modules: how many may fail after the first before no further "
                                     "upgrade starts (default 2); the first may not fail. The modules not "
                                     "started say so."),
                      QStringLiteral("K"), QString::number(p7::UpgradeWaves::DefaultMaxFailures)});
    parser.addOption({QStringLiteral("file"),
                      QStringLiteral("The firmware image: its 4-byte hardware tag, then the firmware (at most "
                                     "32 MiB). Read once, before any module is woken."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("sha256"),
                      QStringLiteral("The image's expected SHA-256 (64 hexadecimal digits): another image is "
                                     "refused before any module is woken (exit status 1)."),
                      QStringLiteral("HEX")});
    parser.addOption({QStringLiteral("local-ip"),
                      QStringLiteral("This computer's address on the module's segment (default: found "
                                     "from --ip)."),
                      QStringLiteral("IP")});
}

// The values of a repeatable option, each of which may be a comma-separated list.
QStringList listValues(const QCommandLineParser& parser, const QString& name)
{
    QStringList out;
    for (const QString& value : parser.values(name))
        for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
            out << part.trimmed();
    return out;
}

// --sha256 as 64 lower-case hex digits (spaces and colons, as some tools print it, dropped);
// empty when not given; nullopt, with the program ended, when it is no digest.
std::optional<QString> expectedDigest(const QCommandLineParser& parser)
{
    if (!parser.isSet(QStringLiteral("sha256")))
        return QString();
    const QString given = parser.value(QStringLiteral("sha256"));
    const QString digest = QString(given).remove(QRegularExpression(QStringLiteral("[\\s:]"))).toLower();
    if (!QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(digest).hasMatch()) {
        fail(ExitUsage, pick("--sha256 \"%1\" is not a SHA-256 digest (64 hexadecimal digits)",
                             "--sha256 “%1”不是SHA-256摘要（64个十六进制数字）")
                            .arg(terminalSafe(given)));
        return std::nullopt;
    }
    return digest;
}

void runUpgrade(const QCommandLineParser& parser, const QStringList&, const GlobalOptions& options)
{
    const QString ip = parser.value(QStringLiteral("ip")).trimmed();
    const QString macText = parser.value(QStringLiteral("mac"));
    // A demo's boot loader takes the demo's image.
    const QString file = parser.isSet(QStringLiteral("file")) || !options.demo
                             ? parser.value(QStringLiteral("file"))
                             : options.demo->firmwareFile;
    if (ip.isEmpty() || file.isEmpty() || macText.isEmpty())
        return fail(ExitUsage, ctlText(CtlText::UpgradeNeeds));
    const auto digest = expectedDigest(parser);
    if (!digest)
        return;
    const QStringList ips = listValues(parser, QStringLiteral("ip"));
    const QStringList macs = listValues(parser, QStringLiteral("mac"));
    const bool several = macs.size() > 1 || ips.size() > 1;
    if (several && ips.size() != macs.size())
        return fail(ExitUsage, ctlText(CtlText::UpgradePairs));
    // One module is a queue of one; --parallel and --max-failures speak only of several.
    const auto waves = several ? wavesOf(parser) : std::optional(p7::UpgradeWaves::oneByOne());
    if (!waves)
        return;
    runQueue(several ? ips : QStringList{ip}, several ? macs : QStringList{macText}, file, *digest,
             parser.value(QStringLiteral("local-ip")).trimmed(), parser.isSet(QStringLiteral("local-ip")), *waves,
             options);
}

}  // namespace

void addUpgradeCommand(QList<Command>& list)
{
    list.append({"upgrade", "--ip IP --mac MAC [--ip IP --mac MAC...] --file FILE [--sha256 HEX] [--local-ip IP]",
                 "Loads new firmware into the module; first shows the image (size, hardware tag, SHA-256) on "
                 "standard error, then prints the verdict (a progress line on a terminal), and on standard error "
                 "what the module reports. A verdict \"served to MAC ..., not the target\" (exit status 5) means "
                 "a request from another hardware address than the target's was answered: that module may "
                 "hold the image. Ctrl+C gives up at once until the "
                 "first block, then only when pressed again. Several modules are upgraded one after another, each "
                 "with its own result (a line, or with --json one JSON object per line; after Ctrl+C also the "
                 "module abandoned and those not started); the exit status is the highest of theirs, as for "
                 "restart, reset and import.",
                 0, 0, describeUpgrade, runUpgrade});
}

}  // namespace p7ctl
