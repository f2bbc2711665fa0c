// serial list, serial read and serial write: the module on a serial line of this computer.
#include "BlockBuild.h"
#include "Commands.h"
#include "CtlOutput.h"
#include "CtlTexts.h"
#include "RecordFields.h"
#include "XaFields.h"

#include "ParamBlocks.h"
#include "SerialExchange.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>

#include <memory>

namespace p7ctl {

namespace {

struct SerialRun {
    p7::SerialExchange* exchange = nullptr;
    p7::DevKind model = p7::KindXB;
    bool chunkSeen = false;
    int acks = 0;
    std::optional<p7::XaPageValues> xa;
    std::optional<ModuleRecords> xb;
};

std::optional<p7::DevKind> parseModel(const QString& text)
{
    const QString upper = text.trimmed().toUpper();
    if (upper == QLatin1String("XA"))
        return p7::KindXA;
    if (upper == QLatin1String("XB"))
        return p7::KindXB;
    if (upper == QLatin1String("XC"))
        return p7::KindXC;
    return std::nullopt;
}

void describeLineOptions(QCommandLineParser& parser)
{
    parser.addOption({QStringLiteral("port"),
                      QStringLiteral("The serial port: a name from \"serial list\" or a path."),
                      QStringLiteral("PORT")});
    parser.addOption({QStringLiteral("model"), QStringLiteral("The module's model."),
                      QStringLiteral("XA|XB|XC")});
}

// The exchange with its log lines on standard error (operation lines always, the data stream
// with --hex) and its replies collected in run.
std::shared_ptr<SerialRun> newRun(const QCommandLineParser& parser, const GlobalOptions& options)
{
    const QString port = parser.value(QStringLiteral("port"));
    auto model = parseModel(parser.value(QStringLiteral("model")));
    if (port.isEmpty() || !model) {
        fail(ExitUsage, QStringLiteral("serial: --port PORT and --model XA|XB|XC are needed"));
        return nullptr;
    }
    auto run = std::make_shared<SerialRun>();
    run->model = *model;
    run->exchange = new p7::SerialExchange(QCoreApplication::instance());
    run->exchange->port().setPortName(port);
    p7::SerialExchange* exchange = run->exchange;
    const bool hex = options.hex;
    QObject::connect(exchange, &p7::SerialExchange::logLine, exchange,
                     [hex](const p7::SerialLogLine& line) {
                         if (line.target == p7::LogTarget::Operation || hex)
                             printMessage(serialLineText(line));
                     });
    QObject::connect(exchange, &p7::SerialExchange::chunkReceived, exchange,
                     [run](const QByteArray&) { run->chunkSeen = true; });
    QObject::connect(exchange, &p7::SerialExchange::acknowledged, exchange, [run] { ++run->acks; });
    QObject::connect(exchange, &p7::SerialExchange::xaReply, exchange,
                     [run](const p7::XaPageValues& page) { run->xa = page; });
    QObject::connect(exchange, &p7::SerialExchange::xbParams, exchange,
                     [run](const p7::TBaseParam& base, const p7::TarrComParam& ports) {
                         if (ports.size() == 1)
                             run->xb = ModuleRecords{base, ports.front(), std::nullopt};
                     });
    return run;
}

// After a command: why it did not give what was wanted, as an exit code (0 when it did).
int lineOutcome(const SerialRun& run, bool gotWhatWasWanted)
{
    if (!run.exchange->port().lastOpenError().isEmpty())
        return ExitLocalFailure;
    if (gotWhatWasWanted)
        return ExitDone;
    return run.chunkSeen ? ExitModuleError : ExitNoAnswer;
}

QJsonObject replyJson(const SerialRun& run)
{
    if (run.xa) {
        QJsonObject o;
        o.insert(QStringLiteral("kind"), kindName(run.model == p7::KindXC ? p7::KindXC : p7::KindXA));
        o.insert(QStringLiteral("body"), xaBodyToJson(*run.xa));
        return o;
    }
    return moduleJson(p7::KindXB, QString::fromStdString(run.xb->base.UserMAC), *run.xb);
}

void printReply(const SerialRun& run, const GlobalOptions& options)
{
    const QJsonObject json = replyJson(run);
    if (options.json)
        return printJson(json);
    const int kind = run.xa ? (run.model == p7::KindXC ? p7::KindXC : p7::KindXA) : p7::KindXB;
    printRecordsText(kind, json.value(QStringLiteral("mac")).toString(), json);
}

// Reads over the line, then hands the reply on (or ends the program when none came).
void readThen(std::shared_ptr<SerialRun> run, std::function<void()> then)
{
    auto* context = new QObject(run->exchange);
    QObject::connect(run->exchange, &p7::SerialExchange::finished, context, [run, context, then] {
        context->deleteLater();
        const bool got = run->model == p7::KindXB ? run->xb.has_value() : run->xa.has_value();
        const int code = lineOutcome(*run, got);
        if (code == ExitNoAnswer)
            printMessage(ctlText(CtlText::NoAnswer));
        if (code != ExitDone)
            return finish(code);
        then();
    });
    run->exchange->read(run->model);
}

void describeList(QCommandLineParser&) {}

void runList(const QCommandLineParser&, const GlobalOptions& options)
{
    const QStringList ports = p7::ComPort::GetComList();
    if (options.json)
        printJson(QJsonArray::fromStringList(ports));
    else
        for (const QString& p : ports)
            printResult(p);
    if (ports.isEmpty())
        printMessage(langText("lang_NoCom"));
    finish(ExitDone);
}

void runRead(const QCommandLineParser& parser, const GlobalOptions& options)
{
    auto run = newRun(parser, options);
    if (!run)
        return;
    readThen(run, [run, options] {
        printReply(*run, options);
        finish(ExitDone);
    });
}

void describeWrite(QCommandLineParser& parser)
{
    describeLineOptions(parser);
    parser.addPositionalArgument(
        QStringLiteral("FIELD=VALUE"),
        QStringLiteral("XB: record fields (ModName, BaudRate, WorkMode, ...). XA and XC: DeIP, DePort, "
                       "ModuleIP, ModulePort, Gateway, WorkMode, BaudRate, Parity, DataBits, StopBits, "
                       "ID, Options, Mask."),
        QStringLiteral("FIELD=VALUE..."));
}

// Sets the fields on what the run holds; an error text naming the field, or nothing.
std::optional<QString> assignFields(SerialRun& run, const Assignments& fields)
{
    for (const auto& [name, value] : fields) {
        auto error = run.model == p7::KindXB ? assignRecordField(*run.xb, name, value)
                                             : assignXaField(*run.xa, name, value);
        if (error)
            return error;
    }
    return std::nullopt;
}

// Checked as the frames will be built, so nothing is sent that does not convert.
std::optional<QString> checkConverts(const SerialRun& run)
{
    if (run.model == p7::KindXB) {
        auto built = buildZeroedXbBlocks(*run.xb);
        if (auto* error = std::get_if<QString>(&built))
            return *error;
    } else if (!p7::EncodeXaBody(*run.xa)) {
        return QStringLiteral("XA: %1").arg(ctlText(CtlText::DoesNotFit));
    }
    return std::nullopt;
}

void runWrite(const QCommandLineParser& parser, const GlobalOptions& options)
{
    auto run = newRun(parser, options);
    if (!run)
        return;
    auto split = splitAssignments(parser.positionalArguments());
    if (auto* error = std::get_if<QString>(&split))
        return fail(ExitUsage, *error);
    const Assignments fields = std::get<Assignments>(split);
    if (fields.isEmpty())
        return fail(ExitUsage, QStringLiteral("serial write: name at least one FIELD=VALUE"));
    // The same assignments on default values first: a bad name or value stops before the port
    // is even opened.
    SerialRun scratch;
    scratch.model = run->model;
    scratch.xa = p7::XaPageValues{};
    scratch.xb = ModuleRecords{};
    if (auto error = assignFields(scratch, fields))
        return fail(ExitUsage, ctlText(CtlText::Refused).arg(*error));

    readThen(run, [run, fields] {
        auto error = assignFields(*run, fields);
        if (!error)
            error = checkConverts(*run);
        if (error)
            return fail(ExitUsage, ctlText(CtlText::Refused).arg(*error));
        const int expected = run->model == p7::KindXB ? 2 : 1;
        run->acks = 0;
        run->chunkSeen = false;
        QObject::connect(run->exchange, &p7::SerialExchange::finished, run->exchange, [run, expected] {
            const int code = lineOutcome(*run, run->acks >= expected);
            if (code == ExitNoAnswer)
                printMessage(ctlText(CtlText::NoAnswer));
            finish(code);
        });
        if (run->model == p7::KindXB) {
            p7::XbPageValues page;
            p7::FillXbPage(page, run->xb->base, {run->xb->port});
            run->exchange->writeXb(page);
        } else {
            run->exchange->writeXaXc(*run->xa);
        }
    });
}

}  // namespace

void addSerialCommands(QList<Command>& list)
{
    list.append({"serial list", "", "Lists the serial ports of this computer.", describeList, runList});
    list.append({"serial read", "--port PORT --model XA|XB|XC",
                 "Reads the module on the serial line (its CFG pin tied to ground).",
                 describeLineOptions, runRead});
    list.append({"serial write", "--port PORT --model XA|XB|XC FIELD=VALUE...",
                 "Reads the module on the serial line, changes the named fields and writes them.",
                 describeWrite, runWrite});
}

}  // namespace p7ctl
