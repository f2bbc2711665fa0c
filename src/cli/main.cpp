// SPDX-License-Identifier: GPL-3.0-or-later
// p7ctl: the engine of p7config on the command line, for scripts, batch work and machines
// without a screen.
#include "Commands.h"
#include "CtlOutput.h"
#include "CtlTexts.h"
#include "SearchScope.h"

#include "ChangeHistory.h"
#include "ConfigDir.h"
#include "GbkCodec.h"
#include "ParamLayout.h"
#include "QtPath.h"
#include "Unit_AppLang.h"
#include "Unit_Public.h"
#include "Unit_Version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdlib>

namespace p7ctl {

namespace {

const char* const OptionsText =
    "\nOptions (before or after the command):\n"
    "  --json            results, and errors as {\"error\", \"exit\"}, as JSON on standard output\n"
    "  --user U          the login user the module is asked with (default: the login kept for\n"
    "                    that module by the window, else the factory login); or the environment\n"
    "                    variable P7_USER\n"
    "  --password P      its password. Other users of this computer can see a password given\n"
    "                    on the command line: prefer the environment variable P7_PASSWORD.\n"
    "  --lang en|zh      the language of the messages (default: the system's)\n"
    "  --hex             the data-stream log (every datagram and frame, passwords masked) and\n"
    "                    the serial operation log on standard error\n"
    "  --wait MS         how long to wait for answers, in milliseconds (default 2000); for\n"
    "                    upgrade, how long the module may take to ask for its image (default\n"
    "                    10000). A serial command ends as soon as its answer is complete.\n"
    "  --config-dir DIR  the folder of the language file\n"
    "  --demo            the simulated modules of the demo that runs (\"p7config --demo\" or\n"
    "                    \"p7sim demo\") instead of the network; serial and upgrade take its\n"
    "                    serial port and firmware image unless --port and --file say otherwise\n"
    "  --change-id ID    a name for the run or change this command belongs to (a ticket, a\n"
    "                    playbook run), written on every line it adds to the change history\n"
    "                    (default: the environment variable P7_CHANGE_ID); \"p7ctl history\n"
    "                    --change-id ID\" prints only its lines\n"
    "  --version         the program's version\n\n"
    "Numbers are decimal. MAC addresses may be written with or without spaces, colons or dashes,\n"
    "in either case. \"p7ctl COMMAND --help\" describes a command; \"p7ctl fields\" lists the\n"
    "fields a write takes.\n\n"
    "Files: p7ctl reads the language file P7Lang.txt when there is one (in --config-dir, else\n"
    "beside the program, else in $XDG_CONFIG_HOME/p7config), the profile of \"import\" and the\n"
    "image of \"upgrade\", and the sites of --site from the settings file P7Cfg.ini (beside the\n"
    "language file); it writes only the profile of \"export\", whole or not at all, \"site add\"\n"
    "and \"site remove\" change the settings file, and it appends a line to the change history\n"
    "for every change it makes to a module ($XDG_DATA_HOME/p7config/history.jsonl, in demo/ there\n"
    "with --demo, in --config-dir when given; \"p7ctl history\" prints it). It creates no other\n"
    "file.\n\n"
    "Exit status: 0 done; 1 usage, or a value or profile refused (nothing was sent); 2 module\n"
    "not found; 3 login rejected; 4 no answer in time; 5 the module reported an error, is not\n"
    "supported, the firmware does not match, or --verify found other values; 6 a local failure\n"
    "(no address, port in use, serial port, a file or standard output that cannot be written,\n"
    "upgrade failed); 130 interrupted (Ctrl+C; an upgrade gives up at once only before the first\n"
    "block, and after it on a second Ctrl+C). restart, reset and import with several MACs or\n"
    "--all print one result per module and end with the highest of the modules' statuses;\n"
    "plan ends with 10 when changes are pending and no module failed.\n";

QString commandList(const QString& prefix)
{
    QString text;
    for (const Command& c : commands())
        if (QLatin1String(c.name).startsWith(prefix))
            text += QStringLiteral("  %1\n      %2\n")
                        .arg(QStringLiteral("%1 %2").arg(QLatin1String(c.name), QLatin1String(c.arguments)).trimmed(),
                             QString::fromUtf8(c.summary));
    return text;
}

QString usageText()
{
    return QStringLiteral("Usage: p7ctl [OPTIONS] COMMAND [ARGUMENTS] [OPTIONS]\n\n"
                          "Finds, reads, writes, restarts, resets and upgrades series X modules, one or many at once.\n\nCommands:\n") +
           commandList({}) + QLatin1String(OptionsText);
}

// Shown by start when the first word is "serial" but no command is found, as for "serial" alone.
QString serialGroupText()
{
    return QStringLiteral("Usage: p7ctl serial list|read|write [OPTIONS]\n\n"
                          "The module on a serial line of this computer.\n\nCommands:\n") +
           commandList(QStringLiteral("serial ")) +
           QStringLiteral("\n\"p7ctl serial COMMAND --help\" describes a command.");
}

QString siteGroupText()
{
    return QStringLiteral("Usage: p7ctl site list|add|remove [OPTIONS]\n\n"
                          "The named sites of address searches (--site), kept in the settings file P7Cfg.ini; "
                          "add and remove are the only p7ctl commands that write it.\n\nCommands:\n") +
           commandList(QStringLiteral("site ")) +
           QStringLiteral("\n\"p7ctl site COMMAND --help\" describes a command.");
}

// Builds on the parser's own help text, so start must have put the description, options and
// positional arguments of this command on the parser first.
QString commandHelp(const Command& command, QCommandLineParser& parser)
{
    // Qt names the program by its path; name the command instead.
    QString text = parser.helpText();
    // Replaces the first line only, up to but not including its line break; the description and
    // the option list below it stay.
    text.replace(0, text.indexOf(QLatin1Char('\n')),
                 QStringLiteral("Usage: p7ctl %1 [OPTIONS] %2")
                     .arg(QLatin1String(command.name), QLatin1String(command.arguments)));
    text = text.trimmed() + QStringLiteral("\n\nThe options of \"p7ctl --help\" are taken here too.");
    // moreHelp is optional, and a command without it ends with the line above.
    if (command.moreHelp)
        text += QStringLiteral("\n\n") + command.moreHelp().trimmed();
    return text;
}

// The command's options and positional arguments on a parser; an option another command has
// put there already is not added twice.
void applySyntax(const Command& command, QCommandLineParser& parser, QStringList& optionNames)
{
    CommandSyntax syntax;
    command.describe(syntax);
    for (const QCommandLineOption& option : syntax.options) {
        // In the parser for all commands the first definition of a shared option wins, including
        // whether it takes a value. Commands that share an option name should therefore agree on
        // that, or the first parse would split the words differently from the second.
        if (optionNames.contains(option.names().first()))
            continue;
        optionNames << option.names();
        parser.addOption(option);
    }
    // Qt uses these for the help text only and does not check them; start counts the arguments
    // itself.
    for (const auto& p : syntax.positionals)
        parser.addPositionalArgument(p.name, p.description, p.syntax);
}

// Returns a pointer into the list, which start goes on using until the command runs, so commands()
// has to hand out a list that lasts as long as the program.
const Command* findCommand(const QString& name)
{
    for (const Command& c : commands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

// The command named by the first positional arguments, and how many words its name has.
std::pair<const Command*, int> commandOf(const QStringList& words)
{
    // The two-word name is tried first, so "site add" is found as a whole before "site" could be
    // taken for a command with the argument "add". The count returned tells start how many words
    // to drop before the real arguments.
    if (words.size() >= 2)
        if (const Command* c = findCommand(words[0] + QLatin1Char(' ') + words[1]))
            return {c, 2};
    if (!words.isEmpty())
        if (const Command* c = findCommand(words[0]))
            return {c, 1};
    return {nullptr, 0};
}

// Whether an argument before any "--" asks for JSON, so that even a usage error comes as JSON.
bool asksForJson(const QStringList& args)
{
    // Looks at the raw arguments because it runs before any parsing; the first one is the
    // program's name and is skipped.
    for (const QString& a : args.mid(1)) {
        // After "--" the parser takes everything as positional, so a later "--json" is only an
        // argument.
        if (a == QLatin1String("--"))
            return false;
        if (a == QLatin1String("--json"))
            return true;
    }
    return false;
}

// The login a module carries in 6 bytes, as GBK. Refused, never cut: a longer one would be sent
// as another login than the one typed, and a space would be dropped on the way.
std::optional<QString> loginError(const QString& option, const QString& value, std::string& gbk)
{
    // option serves only to name the source of the value in the message.
    if (value.contains(QLatin1Char(' ')))
        return ctlText(CtlText::LoginSpaces).arg(option);
    auto converted = p7::Utf8ToGbk(value.toStdString());
    if (!converted || hasControlCharacters(value))
        return ctlText(CtlText::LoginNotStorable).arg(option);
    // Counts bytes after the conversion, not characters: four Chinese characters make 8 bytes in
    // GBK and exceed the 6, while six plain letters just fit.
    if (converted->size() > static_cast<std::size_t>(p7::layout::BaseLoginLen))
        return ctlText(CtlText::LoginTooLong).arg(option).arg(p7::layout::BaseLoginLen);
    // Set only when the value has passed all checks; on an error the caller's string stays as it
    // was.
    gbk = *converted;
    return std::nullopt;
}

// The language file is read where there is one; p7ctl never writes it (the window does).
void loadTexts(const QString& configDir)
{
    QStringList folders;
    // A folder given with --config-dir is the only one searched. Without the file in it the
    // built-in texts are used, not those beside the program.
    if (!configDir.isEmpty())
        folders << configDir;
    else
        folders << QCoreApplication::applicationDirPath() << p7::UserConfigFolder();
    // The first folder that has the file wins, and the texts of several folders are not merged.
    for (const QString& folder : folders) {
        if (QFileInfo(folder + QLatin1Char('/') + QLatin1String(p7::LangFileName)).isFile()) {
            p7::InitAppLang(p7::FromQtPath(folder));
            return;
        }
    }
    p7::InitBuiltInAppLang();
}

struct Globals {
    QCommandLineOption json{QStringLiteral("json")};
    QCommandLineOption user{QStringLiteral("user"), {}, QStringLiteral("U")};
    QCommandLineOption password{QStringLiteral("password"), {}, QStringLiteral("P")};
    QCommandLineOption lang{QStringLiteral("lang"), {}, QStringLiteral("en|zh")};
    QCommandLineOption hex{QStringLiteral("hex")};
    QCommandLineOption wait{QStringLiteral("wait"), {}, QStringLiteral("MS")};
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Describes this command.")};
    QCommandLineOption version{QStringLiteral("version")};
    QCommandLineOption demo{QStringLiteral("demo")};
    QCommandLineOption changeId{QStringLiteral("change-id"), {}, QStringLiteral("ID")};
    QList<QCommandLineOption> all() const
    {
        return {json, user, password, lang, hex, wait, p7::ConfigDirOption(), help, version, demo, changeId};
    }
};

// The texts and their language first, so that every later message is in it.
std::optional<int> applyLanguage(const QCommandLineParser& parser, const Globals& g, GlobalOptions& options)
{
    options.configDir = parser.value(QLatin1String(p7::ConfigDirOptionName));
    // Loaded before --lang is checked, so even the message about a bad language can come from the
    // language file.
    loadTexts(options.configDir);
    std::optional<p7::UiLanguage> language;
    if (parser.isSet(g.lang)) {
        language = p7::ParseUiLanguage(parser.value(g.lang).toStdString());
        if (!language) {
            fail(ExitUsage, ctlText(CtlText::BadLang).arg(terminalSafe(parser.value(g.lang))));
            return ExitUsage;
        }
    } else {
        // Without --lang the system decides, and anything but Chinese means English.
        language = p7::TLangList::IsSystemChinese() ? p7::UiLanguage::Chinese : p7::UiLanguage::English;
    }
    p7::SetUiLanguage(*language);
    options.chinese = *language == p7::UiLanguage::Chinese;
    return std::nullopt;
}

// The other global options, checked; an exit code when the program ends here.
std::optional<int> readGlobals(const QCommandLineParser& parser, const Globals& g, GlobalOptions& options)
{
    options.json = parser.isSet(g.json);
    options.hex = parser.isSet(g.hex);
    if (parser.isSet(g.wait)) {
        bool ok = false;
        options.waitMs = parser.value(g.wait).trimmed().toInt(&ok, 10);
        options.waitGiven = true;
        if (!ok || options.waitMs < 0) {
            fail(ExitUsage, ctlText(CtlText::BadWait).arg(terminalSafe(parser.value(g.wait))));
            return ExitUsage;
        }
    }

    const char* envPassword = std::getenv("P7_PASSWORD");
    const char* envUser = std::getenv("P7_USER");
    const QString user = parser.isSet(g.user) ? parser.value(g.user)
                         : envUser            ? QString::fromUtf8(envUser)
                                              : QString::fromStdString(p7::FactoryLoginUser());
    const QString userSource = parser.isSet(g.user) || !envUser ? QStringLiteral("--user") : QStringLiteral("P7_USER");
    const QString password = parser.isSet(g.password) ? parser.value(g.password)
                             : envPassword            ? QString::fromUtf8(envPassword)
                                                      : QString::fromStdString(p7::FactoryLoginPassword());
    const QString passwordSource = parser.isSet(g.password) || !envPassword ? QStringLiteral("--password")
                                                                             : QStringLiteral("P7_PASSWORD");
    std::string gbkUser, gbkPassword;
    for (auto error : {loginError(userSource, user, gbkUser),
                       loginError(passwordSource, password, gbkPassword)}) {
        if (error) {
            fail(ExitUsage, *error);
            return ExitUsage;
        }
    }
    options.login = {gbkUser, gbkPassword};
    options.loginGiven = parser.isSet(g.user) || parser.isSet(g.password) || envPassword || envUser;

    // Set by whoever runs p7ctl (a playbook, a change ticket) for every line it writes.
    const bool changeIdGiven = parser.isSet(g.changeId);
    options.changeId = changeIdGiven ? parser.value(g.changeId) : qEnvironmentVariable("P7_CHANGE_ID");
    if (auto why = p7::history::changeIdError(options.changeId, options.chinese)) {
        fail(ExitUsage, ctlText(CtlText::BadChangeId)
                            .arg(changeIdGiven ? QStringLiteral("--change-id") : QStringLiteral("P7_CHANGE_ID"), *why));
        return ExitUsage;
    }

    if (parser.isSet(g.demo)) {
        p7::DemoInfo demo;
        QString why;
        switch (p7::FindRunningDemo(demo, why)) {
        case p7::DemoLookup::Running:
            options.demo = demo;
            break;
        case p7::DemoLookup::NoneRunning:
            fail(ExitLocalFailure, ctlText(CtlText::NoDemo));
            return ExitLocalFailure;
        case p7::DemoLookup::Unusable:
            fail(ExitLocalFailure, ctlText(CtlText::DemoUnusable).arg(terminalSafe(why)));
            return ExitLocalFailure;
        }
    }
    return std::nullopt;
}

// Parses the command line and starts the command, which reads its options from parser (it
// lives as long as the program); an exit code when the program ends at once.
std::optional<int> start(const QStringList& argv, QCommandLineParser& parser, GlobalOptions& options)
{
    const Globals g;
    // Every option of every command, to find the command words wherever the options stand.
    QCommandLineParser all;
    all.addOptions(g.all());
    QStringList optionNames;
    for (const Command& c : commands())
        applySyntax(c, all, optionNames);
    if (!all.parse(argv)) {
        fail(ExitUsage, all.errorText() + QStringLiteral(" See p7ctl --help."));
        return ExitUsage;
    }
    if (all.isSet(g.version)) {
        printResult(QCoreApplication::applicationVersion());
        return ExitDone;
    }
    if (auto code = applyLanguage(all, g, options))
        return code;
    const QStringList words = all.positionalArguments();
    const bool help = all.isSet(g.help);
    const auto [command, nameWords] = commandOf(words);
    if (!command) {
        const bool serialGroup = !words.isEmpty() && words[0] == QLatin1String("serial");
        const bool siteGroup = !words.isEmpty() && words[0] == QLatin1String("site");
        const QString text = serialGroup ? serialGroupText() : siteGroup ? siteGroupText() : usageText();
        if (help) {
            printResult(text);
            return ExitDone;
        }
        fail(ExitUsage, words.isEmpty() || serialGroup || siteGroup
                            ? text
                            : ctlText(CtlText::UnknownCommand).arg(terminalSafe(words[0])) +
                                  QStringLiteral("; see p7ctl --help"));
        return ExitUsage;
    }

    // The command's own options and the global ones: an option of another command is an error.
    parser.setApplicationDescription(QString::fromUtf8(command->summary));
    parser.addOptions(g.all());
    QStringList commandOptionNames;
    applySyntax(*command, parser, commandOptionNames);
    if (!parser.parse(argv)) {
        fail(ExitUsage, parser.errorText() + QStringLiteral(" See p7ctl %1 --help.").arg(QLatin1String(command->name)));
        return ExitUsage;
    }
    if (help) {
        printResult(commandHelp(*command, parser));
        return ExitDone;
    }
    const QStringList args = parser.positionalArguments().mid(nameWords);
    if (args.size() < command->minArgs) {
        fail(ExitUsage, ctlText(CtlText::MissingArguments));
        return ExitUsage;
    }
    if (command->maxArgs >= 0 && args.size() > command->maxArgs) {
        fail(ExitUsage, ctlText(CtlText::ExtraArgument).arg(terminalSafe(args.at(command->maxArgs))));
        return ExitUsage;
    }
    if (auto code = readGlobals(parser, g, options))
        return code;
    if (auto code = readSearchScope(parser, options))
        return code;
    p7::history::setUp(QStringLiteral("p7ctl"), p7::history::defaultPath(options.configDir, options.demo.has_value()));
    p7::history::setChangeId(options.changeId);
    QTimer::singleShot(0, QCoreApplication::instance(), [command, &parser, args, &options] {
        command->run(parser, args, options);
    });
    return std::nullopt;
}

}  // namespace

}  // namespace p7ctl

int main(int argc, char** argv)
{
    using namespace p7ctl;
    // Has to exist before the calls below, as arguments() and the folder of the program need it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("p7ctl"));
    QCoreApplication::setApplicationVersion(QString::fromStdString(p7::GetVersionText()));
    p7::InitBuiltInAppLang();  // texts for the errors found before the language is known
    // Set before start, so that errors in parsing already come out in the right form.
    setJsonMode(asksForJson(QCoreApplication::arguments()));

    GlobalOptions options;
    QCommandLineParser parser;
    // A value here means the program is finished without entering the event loop; otherwise the
    // loop's exit code becomes the status.
    std::optional<int> code = start(QCoreApplication::arguments(), parser, options);
    if (!code)
        code = app.exec();
    // A result that did not reach standard output (a full disk, > /dev/full) is no success.
    if (standardOutputFailed() && *code == ExitDone) {
        printMessage(ctlText(CtlText::StdoutFailed).arg(standardOutputError()));
        // Only a status of success is replaced; a command that had already failed keeps its more
        // telling status.
        code = ExitLocalFailure;
    }
    return *code;
}
