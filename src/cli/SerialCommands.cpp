// SPDX-License-Identifier: GPL-3.0-or-later
// serial list, serial read and serial write: the module on a serial line of this computer.
#include "BlockBuild.h"
#include "Commands.h"
#include "CtlOutput.h"
#include "CtlTexts.h"
#include "RecordFields.h"
#include "XaFields.h"

#include "ParamBlocks.h"
#include "SerialExchange.h"
#include "SerialFrames.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>

#include <algorithm>
#include <memory>

namespace p7ctl {

namespace {

// What one command gathers while its exchange runs. The signal handlers set up in newRun fill xa
// or xb according to the kind of reply that arrives, which need not match the model asked for;
// readThen checks that.
struct SerialRun {
    // Owned by the application object, not by the run.
    p7::SerialExchange* exchange = nullptr;
    QString portName;
    p7::DevKind model = p7::KindXB;
    std::optional<p7::XaPageValues> xa;
    std::optional<ModuleRecords> xb;
    p7::Bytes xbBlocks;  // the base and port blocks of the XB reply, to build a write on
};

// Ignores case and surrounding spaces; any other text gives nothing, which newRun reports as a
// usage error.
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

void describeLineOptions(CommandSyntax& parser)
{
    parser.addOption({QStringLiteral("port"),
                      QStringLiteral("The serial port: a name from \"serial list\" or a path."),
                      QStringLiteral("PORT")});
    parser.addOption({QStringLiteral("model"), QStringLiteral("The module's model."),
                      QStringLiteral("XA|XB|XC")});
}

// The exchange, its replies collected in the run. Its log goes to standard error with --hex
// (operation lines and the data stream); otherwise a command is quiet until its one result.
std::shared_ptr<SerialRun> newRun(const QCommandLineParser& parser, const GlobalOptions& options)
{
    // A demo's serial module is on its own pty.
    const QString port = parser.isSet(QStringLiteral("port")) || !options.demo
                             ? parser.value(QStringLiteral("port"))
                             : options.demo->serialPort;
    auto model = parseModel(parser.value(QStringLiteral("model")));
    // A demo supplies only the port. The model is still required, since it decides which command
    // is sent and how the reply is judged.
    if (port.isEmpty() || !model) {
        fail(ExitUsage, ctlText(CtlText::SerialNeeds));
        return nullptr;
    }
    auto run = std::make_shared<SerialRun>();
    run->model = *model;
    run->portName = port;
    // The parent keeps the exchange alive after the command function has returned, while the
    // replies arrive through the event loop.
    run->exchange = new p7::SerialExchange(QCoreApplication::instance());
    run->exchange->port().setPortName(port);
    run->exchange->setReplyWait(options.waitMs);
    run->exchange->setFinishWhenComplete(true);
    p7::SerialExchange* exchange = run->exchange;
    if (options.hex)
        QObject::connect(exchange, &p7::SerialExchange::logLine, exchange,
                         [](const p7::SerialLogLine& line) { printMessage(serialLineText(line)); });
    // The handler holds a share of the run, so the run lives as long as this connection does. The
    // run points back with a plain pointer, which avoids a cycle of owners.
    QObject::connect(exchange, &p7::SerialExchange::xaReply, exchange,
                     [run](const p7::XaPageValues& page) { run->xa = page; });
    QObject::connect(exchange, &p7::SerialExchange::xbParams, exchange,
                     [run, exchange](const p7::TBaseParam& base, const p7::TarrComParam& ports) {
                         // ModuleRecords has room for one port, so a reply with another number of
                         // ports leaves xb empty and does not count as a usable reply. The cloud
                         // record stays absent.
                         if (ports.size() == 1) {
                             run->xb = ModuleRecords{base, ports.front(), std::nullopt};
                             // Kept together with the records decoded from the same reply, so that
                             // startWrite changes bytes that match them.
                             run->xbBlocks = exchange->outcome().xbReplyBlocks;
                         }
                     });
    return run;
}

// Two digits a byte, parted by spaces: the bytes 6 and 26 become "06 1A".
QString hexOf(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// Puts the reason the port did not open into words. A missing port, one held elsewhere and one
// without permission get texts of their own, because the user has to act differently on each.
QString portFailure(const SerialRun& run)
{
    const p7::ComPort& port = run.exchange->port();
    const QString name = terminalSafe(run.portName);
    switch (port.lastOpenErrorKind()) {
    case QSerialPort::DeviceNotFoundError:
        return ctlText(CtlText::NoSuchPort).arg(name);
    case QSerialPort::PermissionError:
        return port.lastOpenHeldElsewhere() ? ctlText(CtlText::PortHeld).arg(name)
                                            : ctlText(CtlText::PortDenied).arg(name, port.lastOpenError());
    default:
        return ctlText(CtlText::PortOpenFailed).arg(name, port.lastOpenError());
    }
}

// What the module sent that was not what the command waited for, in words.
QString strayAnswer(const QList<QByteArray>& chunks)
{
    // Needs at least one chunk, which the callers check. Several chunks are reported by their
    // sizes, such as "8 + 24" for two chunks of 8 and 24 bytes, since the break in the data is
    // then the useful clue.
    if (chunks.size() > 1) {
        QStringList sizes;
        for (const QByteArray& c : chunks)
            sizes << QString::number(c.size());
        return ctlText(CtlText::ReplyInPieces).arg(chunks.size()).arg(sizes.join(QStringLiteral(" + ")));
    }
    // The first 16 bytes are enough to recognise an answer and keep the message short.
    return ctlText(CtlText::UnexpectedAnswer).arg(hexOf(chunks.front().left(16)));
}

bool onlyAcknowledgements(const QList<QByteArray>& chunks)
{
    // The test for an empty list is needed because all_of is true for one, and silence would then
    // pass as a doubled acknowledgement.
    return !chunks.isEmpty() && std::all_of(chunks.begin(), chunks.end(), [](const QByteArray& c) {
        return std::all_of(c.begin(), c.end(), [](char b) { return static_cast<std::uint8_t>(b) == p7::SerAck; });
    });
}

// How a command ended: its exit code, and the message when it did not get what it wanted.
int lineOutcome(const SerialRun& run, QString& message)
{
    const p7::SerialOutcome& o = run.exchange->outcome();
    // The order of these tests matters: without an open port the frame and reply counts say
    // nothing, and without all frames sent a missing answer is not the module's doing.
    if (!o.portOpened) {
        message = portFailure(run);
        return ExitLocalFailure;
    }
    if (o.framesSent < o.framesToSend) {
        message = ctlText(CtlText::FramesNotSent);
        return ExitLocalFailure;
    }
    if (o.complete())
        return ExitDone;
    if (o.writeCommand) {
        // Must come before the general test for stray data, which these chunks would also meet,
        // hiding the more exact message.
        if (onlyAcknowledgements(o.otherChunks)) {
            message = ctlText(CtlText::DoubledAck).arg(hexOf(o.otherChunks.front()));
            return ExitModuleError;
        }
        if (!o.otherChunks.isEmpty()) {
            message = strayAnswer(o.otherChunks);
            return ExitModuleError;
        }
        // Reached when nothing stray came but some frames were confirmed, for example 1 of 2. The
        // module may then hold part of the new settings, so this is not reported as silence.
        if (o.acks > 0) {
            message = ctlText(CtlText::PartlyAcked).arg(o.acks).arg(o.framesToSend);
            return ExitModuleError;
        }
    } else {
        if (o.replies > 0)
            return ExitDone;  // the reply came; what else the line carried does not change it
        // A reply that arrived damaged is named before other stray data, as it shows that the
        // module did answer.
        if (o.badReplies > 0) {
            message = langText("lang_DataHeadOrChkErr");
            return ExitModuleError;
        }
        if (!o.otherChunks.isEmpty()) {
            message = strayAnswer(o.otherChunks);
            return ExitModuleError;
        }
    }
    message = ctlText(CtlText::NoAnswer);
    return ExitNoAnswer;
}

// Reads over the line, then hands on (or ends the program when no reply came).
void readThen(std::shared_ptr<SerialRun> run, std::function<void()> then)
{
    // Lives only for this one read. A write uses the same exchange and ends with the same signal,
    // so deleting the context removes this handler before it could take the end of the write for
    // that of a read.
    auto* context = new QObject(run->exchange);
    QObject::connect(run->exchange, &p7::SerialExchange::finished, context, [run, context, then] {
        context->deleteLater();
        QString message;
        const int code = lineOutcome(*run, message);
        if (code != ExitDone)
            return fail(code, message);
        // A reply may be well formed and still come from another model. XA and XC share the page
        // values in xa, so they are not told apart here.
        const bool got = run->model == p7::KindXB ? run->xb.has_value() : run->xa.has_value();
        if (!got)
            return fail(ExitModuleError, ctlText(CtlText::WrongModel)
                                             .arg(kindName(run->model), run->xb ? QStringLiteral("XB")
                                                                                : QStringLiteral("XA/XC")));
        then();
    });
    // Started only after the handler is connected, so the end of the exchange cannot be missed.
    run->exchange->read(run->model);
}

// Call it only after readThen has checked the reply, because the optional for the model is
// dereferenced untested.
QJsonObject replyJson(const SerialRun& run)
{
    if (run.model != p7::KindXB) {
        QJsonObject o;
        o.insert(QStringLiteral("kind"), kindName(run.model == p7::KindXC ? p7::KindXC : p7::KindXA));
        o.insert(QStringLiteral("body"), xaBodyToJson(*run.xa));
        return o;
    }
    return moduleJson(p7::KindXB, QString::fromStdString(run.xb->base.UserMAC), *run.xb);
}

void describeList(CommandSyntax&) {}

void runList(const QCommandLineParser&, const QStringList&, const GlobalOptions& options)
{
    QStringList ports = p7::ComPort::GetComList();
    // The demo's port is added by hand when the system's list does not contain it, and only once.
    if (options.demo && !options.demo->serialPort.isEmpty() && !ports.contains(options.demo->serialPort))
        ports << options.demo->serialPort;
    if (jsonMode())
        printJson(QJsonArray::fromStringList(ports));
    else
        for (const QString& p : ports)
            printResult(terminalSafe(p));
    // Finding no port is not an error: JSON output is an empty array, the remark goes out as a
    // note and the exit code stays that of success.
    if (ports.isEmpty())
        note(langText("lang_NoCom"));
    finish(ExitDone);
}

void runRead(const QCommandLineParser& parser, const QStringList&, const GlobalOptions& options)
{
    auto run = newRun(parser, options);
    // newRun has already reported what was missing.
    if (!run)
        return;
    readThen(run, [run] {
        // An XA or XC reply has no "mac" key, so the text output gets an empty address for it.
        const QJsonObject json = replyJson(*run);
        if (jsonMode())
            printJson(json);
        else
            printRecordsText(run->model, json.value(QStringLiteral("mac")).toString(), json);
        finish(ExitDone);
    });
}

void describeWrite(CommandSyntax& parser)
{
    describeLineOptions(parser);
    parser.addPositionalArgument(
        QStringLiteral("FIELD=VALUE"),
        QStringLiteral("XB: record fields but the cloud ones. XA and XC: the fields of their body. Numbers "
                       "are decimal; the fields are listed below and by \"p7ctl fields\"."),
        QStringLiteral("FIELD=VALUE..."));
}

QString writeHelp()
{
    return QStringLiteral("XB fields:\n") + recordFieldsHelp() + QStringLiteral("\nXA and XC fields:\n") +
           xaFieldsHelp();
}

// Sets the fields on what the run holds; an error text naming the field, or nothing.
std::optional<QString> assignFields(SerialRun& run, const Assignments& fields)
{
    // Applies the fields in order and stops at the first error, with the earlier ones already set.
    // The run must hold records for its model; runWrite calls this once on a scratch run and once
    // on the module's real values.
    for (const auto& [name, value] : fields) {
        if (run.model != p7::KindXB && !isXaField(name))
            return ctlText(CtlText::NotXaField).arg(terminalSafe(name));
        auto error = run.model == p7::KindXB ? assignRecordField(*run.xb, name, value)
                                             : assignXaField(*run.xa, name, value);
        if (error)
            return error;
        // Tested after the assignment, so a cloud value that is wrong in itself is reported for
        // that first. The cloud record this creates goes no further, as the error ends the
        // command.
        if (run.model == p7::KindXB && isCloudField(name))
            return QStringLiteral("%1: %2").arg(name, profileText(ProfileText::NoCloudOnSerial));
    }
    return std::nullopt;
}

// The frames of the write: XB blocks on top of the module's own reply, so every byte nobody
// named goes back as it came; the XA/XC body from the page values.
bool startWrite(SerialRun& run, const Assignments& fields, const ModuleRecords& before)
{
    if (run.model != p7::KindXB) {
        // Encoded once just to see whether the values fit, so that the user gets a refusal that
        // names the cause instead of a failed write.
        if (!p7::EncodeXaBody(*run.xa)) {
            fail(ExitUsage, ctlText(CtlText::Refused).arg(QStringLiteral("XA: %1").arg(profileText(ProfileText::DoesNotFit))));
            return false;
        }
        return run.exchange->writeXaXc(*run.xa);
    }
    // The names tell refuseUnwritable what the user asked for, while before and the changed
    // records show what would differ.
    QStringList named;
    for (const auto& field : fields)
        named << field.first;
    if (auto refusal = refuseUnwritable(p7::KindXB, WritePath::Serial, before, *run.xb, named, false, false)) {
        fail(ExitUsage, ctlText(CtlText::Refused).arg(*refusal));
        return false;
    }
    // Gives either an error text or the finished blocks. Nothing has been written to the module up
    // to this point.
    auto built = buildBlocks(p7::KindXB, run.xbBlocks, std::nullopt, *run.xb, false);
    if (auto* error = std::get_if<QString>(&built)) {
        fail(ExitUsage, ctlText(CtlText::Refused).arg(*error));
        return false;
    }
    const BuiltBlocks& blocks = std::get<BuiltBlocks>(built);
    return run.exchange->writeXbBlocks(blocks.base, blocks.port);
}

// Works in the order parse, trial, read, change, write. The read cannot be left out, since a write
// carries whole blocks and the fields nobody named must come from the module.
void runWrite(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options)
{
    auto run = newRun(parser, options);
    if (!run)
        return;
    auto split = splitAssignments(args);
    if (auto* error = std::get_if<QString>(&split))
        return fail(ExitUsage, *error);
    const Assignments fields = std::get<Assignments>(split);
    if (fields.isEmpty())
        return fail(ExitUsage, ctlText(CtlText::NameAField));
    // The same assignments on default values first: a bad name or value stops before the port
    // is even opened.
    SerialRun scratch;
    scratch.model = run->model;
    // Both kinds are filled with defaults so that assignFields finds something to set for
    // whichever model was chosen.
    scratch.xa = p7::XaPageValues{};
    scratch.xb = ModuleRecords{};
    if (auto error = assignFields(scratch, fields))
        return fail(ExitUsage, ctlText(CtlText::Refused).arg(*error));

    // The fields are captured by value, because runWrite has returned by the time the reply
    // arrives.
    readThen(run, [run, fields] {
        // Copied before the fields are set, so that startWrite can compare old and new. For XA and
        // XC it holds defaults, which startWrite does not look at there.
        const ModuleRecords before = run->xb.value_or(ModuleRecords{});
        if (auto error = assignFields(*run, fields))
            return fail(ExitUsage, ctlText(CtlText::Refused).arg(*error));
        // Connected before the write starts, so its end cannot be missed. Qt does not call a
        // connection made during an emission in that same emission, so the finished() of the read,
        // which is still being handled, does not reach it.
        QObject::connect(run->exchange, &p7::SerialExchange::finished, run->exchange, [run, fields] {
            QString message;
            // Success is reported only after the exchange counts the write as complete, not when
            // the frames have merely been sent.
            if (const int code = lineOutcome(*run, message); code != ExitDone)
                return fail(code, message);
            QStringList named;
            for (const auto& field : fields)
                named << field.first;
            succeed(ctlText(CtlText::SerialWritten).arg(named.join(QStringLiteral(", "))),
                    QJsonObject{{"model", kindName(run->model)},
                                {"written", QJsonArray::fromStringList(named)},
                                {"applied", true}});
        });
        // The exchange refuses values that do not convert before it opens the port; no
        // finished() follows then, so the refusal ends the command here.
        if (!startWrite(*run, fields, before) && !run->exchange->outcome().converted)
            fail(ExitUsage, ctlText(CtlText::Refused).arg(profileText(ProfileText::DoesNotFit)));
    });
}

}  // namespace

// Each entry pairs a function that declares options with the one that reads them, so an option
// used by a run function has to be declared by its partner. "serial read" takes the line options
// alone; "serial write" adds the assignments and its own help on the fields.
void addSerialCommands(QList<Command>& list)
{
    list.append({"serial list", "", "Lists the serial ports of this computer.", 0, 0, describeList, runList});
    list.append({"serial read", "--port PORT --model XA|XB|XC",
                 "Reads the module on the serial line (its CFG pin tied to ground).", 0, 0,
                 describeLineOptions, runRead});
    list.append({"serial write", "--port PORT --model XA|XB|XC FIELD=VALUE...",
                 "Reads the module on the serial line, changes the named fields and writes them.", 1, -1,
                 describeWrite, runWrite, writeHelp});
}

}  // namespace p7ctl
