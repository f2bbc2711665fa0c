// p7ctl: the engine of p7config on the command line, for scripts, batch work and machines
// without a screen.
#include "Commands.h"
#include "CtlOutput.h"
#include "CtlTexts.h"
#include "RecordFields.h"

#include "ConfigDir.h"
#include "GbkCodec.h"
#include "Unit_AppLang.h"
#include "Unit_Public.h"
#include "Unit_Version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QTimer>

#include <cstdlib>

namespace p7ctl {

namespace {

QString usageText()
{
    QString text = QStringLiteral(
        "Usage: p7ctl [GLOBAL OPTIONS] COMMAND [ARGUMENTS]\n\n"
        "Finds, reads, writes, restarts, resets and upgrades series X modules.\n\nCommands:\n");
    for (const Command& c : commands())
        text += QStringLiteral("  %1 %2\n      %3\n")
                    .arg(QLatin1String(c.name), QLatin1String(c.arguments), QLatin1String(c.summary));
    text += QStringLiteral(
        "\nGlobal options:\n"
        "  --json            results as JSON on standard output\n"
        "  --user U          the login user the module is asked with (default: the factory login)\n"
        "  --password P      its password; also from the environment variable P7_PASSWORD\n"
        "  --lang en|zh      the language of the messages (default: the system's)\n"
        "  --hex             the data-stream log (every datagram and frame, passwords masked) on\n"
        "                    standard error\n"
        "  --wait MS         how long to wait for answers, in milliseconds (default 2000)\n"
        "  --config-dir DIR  the folder of the settings and language files\n"
        "  --version         the program's version\n\n"
        "MAC addresses may be written with or without spaces, colons or dashes, in either case.\n"
        "\"p7ctl COMMAND --help\" describes a command.\n\n"
        "Exit status: 0 done; 1 usage; 2 module not found; 3 login rejected; 4 no answer in time;\n"
        "5 the module reported an error, is not supported, or the firmware does not match;\n"
        "6 a local failure (no address, port in use, serial port, file, upgrade failed).\n");
    return text;
}

const Command* findCommand(const QString& name)
{
    for (const Command& c : commands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

// The login the modules are asked with, as the raw GBK bytes commands carry.
bool setLogin(const QString& user, const QString& password)
{
    auto gbkUser = p7::Utf8ToGbk(user.toStdString());
    auto gbkPassword = p7::Utf8ToGbk(password.toStdString());
    if (!gbkUser || !gbkPassword)
        return false;
    p7::LoginUser = *gbkUser;
    p7::LoginPassword = *gbkPassword;
    return true;
}

}  // namespace

}  // namespace p7ctl

int main(int argc, char** argv)
{
    using namespace p7ctl;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("p7ctl"));
    QCoreApplication::setApplicationVersion(QString::fromStdString(p7::GetVersionText()));

    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption user(QStringLiteral("user"), {}, QStringLiteral("U"));
    const QCommandLineOption password(QStringLiteral("password"), {}, QStringLiteral("P"));
    const QCommandLineOption lang(QStringLiteral("lang"), {}, QStringLiteral("en|zh"));
    const QCommandLineOption hex(QStringLiteral("hex"));
    const QCommandLineOption wait(QStringLiteral("wait"), {}, QStringLiteral("MS"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({json, user, password, lang, hex, wait, p7::ConfigDirOption(), help, version});

    if (!parser.parse(QCoreApplication::arguments())) {
        printMessage(parser.errorText());
        printMessage(usageText());
        return ExitUsage;
    }
    if (parser.isSet(version)) {
        printResult(QCoreApplication::applicationVersion());
        return ExitDone;
    }
    const QStringList rest = parser.positionalArguments();
    if (parser.isSet(help) || rest.isEmpty()) {
        (rest.isEmpty() && !parser.isSet(help) ? printMessage : printResult)(usageText());
        return rest.isEmpty() && !parser.isSet(help) ? ExitUsage : ExitDone;
    }

    GlobalOptions options;
    options.json = parser.isSet(json);
    options.hex = parser.isSet(hex);
    options.configDir = parser.value(QLatin1String(p7::ConfigDirOptionName));
    if (parser.isSet(wait)) {
        bool ok = false;
        options.waitMs = parser.value(wait).toInt(&ok);
        if (!ok || options.waitMs < 0) {
            printMessage(QStringLiteral("--wait: \"%1\" is not a number of milliseconds")
                             .arg(parser.value(wait)));
            return ExitUsage;
        }
    }

    // The texts: the language file of the settings folder when there is one, else built in.
    std::string dirError;
    if (auto dirs = p7::ResolveConfigDirs(options.configDir, dirError))
        p7::InitAppLang(dirs->Files);
    else
        p7::InitBuiltInAppLang();
    std::optional<p7::UiLanguage> language;
    if (parser.isSet(lang)) {
        language = p7::ParseUiLanguage(parser.value(lang).toStdString());
        if (!language) {
            printMessage(QStringLiteral("--lang: \"%1\" is neither en nor zh").arg(parser.value(lang)));
            return ExitUsage;
        }
    } else {
        language = p7::TLangList::IsSystemChinese() ? p7::UiLanguage::Chinese : p7::UiLanguage::English;
    }
    p7::SetUiLanguage(*language);
    options.chinese = *language == p7::UiLanguage::Chinese;
    if (!dirError.empty() && !options.configDir.isEmpty()) {
        printMessage(ctlText(CtlText::ConfigDir).arg(QString::fromStdString(dirError)));
        return ExitLocalFailure;
    }

    const char* envPassword = std::getenv("P7_PASSWORD");
    const QString loginUser = parser.isSet(user) ? parser.value(user)
                                                 : QString::fromStdString(p7::FactoryLoginUser());
    const QString loginPassword = parser.isSet(password) ? parser.value(password)
                                  : envPassword          ? QString::fromUtf8(envPassword)
                                                         : QString::fromStdString(p7::FactoryLoginPassword());
    if (!setLogin(loginUser, loginPassword)) {
        printMessage(QStringLiteral("--user/--password: characters a module cannot store"));
        return ExitUsage;
    }

    // "serial read" and its kin are named by two words.
    int nameWords = 2;
    const Command* command = rest.size() >= 2 ? findCommand(rest[0] + QLatin1Char(' ') + rest[1]) : nullptr;
    if (!command) {
        nameWords = 1;
        command = findCommand(rest.first());
    }
    if (!command) {
        printMessage(QStringLiteral("p7ctl: unknown command \"%1\"").arg(rest.first()));
        printMessage(usageText());
        return ExitUsage;
    }

    QCommandLineParser commandParser;
    commandParser.setApplicationDescription(QLatin1String(command->summary));
    const QCommandLineOption commandHelp(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                         QStringLiteral("Describes this command."));
    commandParser.addOption(commandHelp);
    command->describe(commandParser);
    QStringList commandArgs = rest.mid(nameWords);
    commandArgs.prepend(QStringLiteral("p7ctl %1").arg(QLatin1String(command->name)));
    if (!commandParser.parse(commandArgs)) {
        printMessage(commandParser.errorText());
        printMessage(commandParser.helpText());
        return ExitUsage;
    }
    if (commandParser.isSet(commandHelp)) {
        // Qt names the program by its path; name the command instead.
        QString text = commandParser.helpText();
        text.replace(0, text.indexOf(QLatin1Char('\n')),
                     QStringLiteral("Usage: p7ctl %1 [options] %2")
                         .arg(QLatin1String(command->name), QLatin1String(command->arguments)));
        printResult(text.trimmed());
        return ExitDone;
    }

    QTimer::singleShot(0, &app, [&] { command->run(commandParser, options); });
    return app.exec();
}
