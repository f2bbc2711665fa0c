// SPDX-License-Identifier: GPL-3.0-or-later
// export and import: a module's parameters as a JSON profile, and back into a module.
#include "Commands.h"
#include "CtlOutput.h"
#include "CtlTexts.h"
#include "BatchSteps.h"
#include "NetSteps.h"
#include "SearchScope.h"

#include "ProfileApply.h"

#include <QCommandLineParser>
#include <QJsonArray>

namespace p7ctl {

namespace {

// Moves parameters between a module and a JSON profile on top of the shared network steps. Export
// finds the module, reads it and writes the records out as JSON. Import settles the module
// selection and parses the file before it opens a session, so a bad file costs no network traffic.
// One module then goes through withModule and writeRecords, which can read it back; several go
// through runBatch with one block builder for all. addProfileCommands enters both in the command
// table together with their argument counts.
const QString StandardOutput = QStringLiteral("-");

void describeExport(CommandSyntax& parser)
{
    parser.addPositionalArgument(QStringLiteral("MAC"), QStringLiteral("The module's MAC address."));
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("The JSON profile to write (secrets masked); - for standard "
                                                "output. An existing file is replaced only by a complete one."));
    describeSearchScope(parser);
}

void runExport(const QCommandLineParser&, const QStringList& args, const GlobalOptions& options)
{
    // Both arguments are taken unchecked: the command table demands exactly two.
    const QString file = args.at(1);
    NetSession* session = newSession(options);
    withModule(session, args.at(0), true, [=](const p7::Module& device) {
        readModule(session, device, [=](const ReadResult& read) {
            const QJsonObject profile = moduleJson(device.kind, device.macText(), read.records);
            // The profile is then the whole output. The result message and its JSON object are
            // given only for a named file, as they would mix with the profile here.
            if (file == StandardOutput) {
                printJson(profile);
                return finish(ExitDone);
            }
            // saveProfile hands back an error text on failure and nothing on success.
            if (auto error = saveProfile(file, profile))
                return fail(ExitLocalFailure, ctlText(CtlText::CannotWrite).arg(terminalSafe(file), *error));
            succeed(ctlText(CtlText::Exported).arg(device.macText(), terminalSafe(file)),
                    QJsonObject{{"mac", device.macText()}, {"kind", kindName(device.kind)}, {"file", file}});
        });
    });
}

void describeImport(CommandSyntax& parser)
{
    parser.addPositionalArgument(QStringLiteral("MAC"),
                                 QStringLiteral("The modules' MAC addresses. With more than one, or with --all, "
                                                "every module gets its own result line (with --json one array "
                                                "of {mac, ip, kind, outcome, exit, error, written}), and the exit "
                                                "status is the highest of theirs."),
                                 QStringLiteral("MAC..."));
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A JSON profile written by export (here or in the window), of a "
                                                "module of the same kind."));
    // runImport asks for these options by the same literal names. Rename them in both places,
    // since the parser answers false for a name it does not know.
    parser.addOption({QStringLiteral("all"),
                      QStringLiteral("Every module that answers the search; modules of another kind than the "
                                     "profile's are skipped.")});
    parser.addOption({QStringLiteral("with-identity"),
                      QStringLiteral("Also write the file's StaticIP, UserMAC, ModName, Username and Password "
                                     "(each module keeps its own by default; StaticIP and UserMAC are refused for "
                                     "several modules).")});
    parser.addOption({QStringLiteral("verify"), QStringLiteral("Read the module back and compare (one module).")});
    describeSearchScope(parser);
}

// The profile, ready to apply; a file that cannot be read and one that is no profile fail
// differently (exit 6 and 1).
std::optional<Profile> readProfileFile(const QString& fileName, const ApplyOptions& options)
{
    // Holds either the file's bytes or, as a QString, the reason they could not be read.
    const auto bytes = loadProfileBytes(fileName);
    if (const QString* why = std::get_if<QString>(&bytes)) {
        fail(ExitLocalFailure, ctlText(CtlText::CannotRead).arg(terminalSafe(fileName), *why));
        return std::nullopt;
    }
    // The options go into the parsing itself, so whether identity fields are taken is settled here
    // and not when the profile is applied.
    auto parsed = parseProfile(std::get<QByteArray>(bytes), options);
    if (Profile* profile = std::get_if<Profile>(&parsed))
        return std::move(*profile);
    const ProfileError& error = std::get<ProfileError>(parsed);
    const QString file_ = terminalSafe(fileName);
    // Each kind needs its own wording, but all of them are usage errors. Only the unreadable file
    // above counts as a local failure.
    switch (error.kind) {
    case ProfileError::NotJson:
        fail(ExitUsage, ctlText(CtlText::ProfileMalformed).arg(file_, error.detail));
        break;
    case ProfileError::NotObject:
        fail(ExitUsage, ctlText(CtlText::ProfileMalformed).arg(file_, profileText(ProfileText::ExpectedObject)));
        break;
    case ProfileError::BadKind:
        // Without a detail there is no value to quote, so the message names just the key "kind".
        // With one, the value is shown beside the kinds that are accepted.
        if (error.detail.isEmpty())
            fail(ExitUsage, ctlText(CtlText::ProfileMalformed).arg(file_, QStringLiteral("kind")));
        else
            fail(ExitUsage, profileText(ProfileText::ProfileKind).arg(file_, quotedValue(error.detail),
                                                              QStringLiteral("XB or XC")));
        break;
    case ProfileError::BadField:
        fail(ExitUsage, ctlText(CtlText::Refused).arg(error.detail));
        break;
    case ProfileError::TooLarge:
        fail(ExitUsage, ctlText(CtlText::ProfileMalformed).arg(file_, error.detail));
        break;
    case ProfileError::DuplicateKey:
    case ProfileError::NothingToWrite:
        fail(ExitUsage, ctlText(CtlText::Refused).arg(QStringLiteral("%1: %2").arg(file_, error.detail)));
        break;
    // Names the option because the same file can be accepted once identity fields are asked for.
    case ProfileError::OnlyIdentity:
        fail(ExitUsage, ctlText(CtlText::Refused)
                            .arg(QStringLiteral("%1: %2 (--with-identity)").arg(file_, error.detail)));
        break;
    }
    // Every path to here has called fail(), so the caller returns without a message of its own.
    return std::nullopt;
}

// The profile on several modules: each is read and its blocks built on its own reply by the
// engine's batch, as the window's "Apply profile" does.
void runImportBatch(const ModuleSelection& selection, const QString& fileName, const Profile& profile,
                    const GlobalOptions& options)
{
    // The one builder serves the whole batch. The engine calls it with each module's own reply, so
    // it must not depend on any single module.
    const p7::BlockBuilder build = p7::ProfileBlockBuilder(profile, fileName);
    BatchOutput output;
    // Adds the same two values to each JSON result. They come from the profile, so "written" lists
    // the fields it names, whatever the outcome of that module.
    output.fields = [=](QJsonObject& o) {
        o.insert(QStringLiteral("file"), fileName);
        o.insert(QStringLiteral("written"), QJsonArray::fromStringList(profile.named));
    };
    runBatch(options, selection, [build](p7::ModuleBatch& batch) { batch.runReadThenWrite(build); }, output);
}

void runImport(const QCommandLineParser& parser, const QStringList& args, const GlobalOptions& options)
{
    // The file comes last and all before it are MACs: "A B p.json" gives the MACs A and B. With
    // --all, "p.json" alone leaves the MAC list empty.
    const QString fileName = args.last();
    const QStringList macs = args.mid(0, args.size() - 1);
    const bool all = parser.isSet(QStringLiteral("all"));
    const bool verify = parser.isSet(QStringLiteral("verify"));
    const auto selection = selectModules(macs, all);
    if (!selection)
        return;
    // Checked before the file is read, since the batch path has no read-back and would silently
    // ignore the option.
    if (!selection->single() && verify)
        return fail(ExitUsage, ctlText(CtlText::VerifyOneModule));
    const auto read = readProfileFile(fileName, {parser.isSet(QStringLiteral("with-identity"))});
    if (!read)
        return;
    // A plain copy, which the lambdas below capture by value; they run long after this function
    // has returned.
    const Profile profile = *read;
    if (!selection->single()) {
        // One address or one MAC on several modules: none of them could be told apart again.
        QStringList identity;
        // Looks at the fields the profile will really write, so a profile that names neither of
        // the two passes.
        for (const char* field : {"StaticIP", "UserMAC"})
            if (profile.named.contains(QLatin1String(field)))
                identity << QLatin1String(field);
        if (!identity.isEmpty())
            return fail(ExitUsage, ctlText(CtlText::IdentityToSeveral).arg(identity.join(QStringLiteral(", "))));
        // The session is made below for the single module only; this path hands the options to
        // runBatch instead.
        return runImportBatch(*selection, fileName, profile, options);
    }
    NetSession* session = newSession(options);
    // macs.at(0) relies on single() being true only when exactly one MAC was given, as the list is
    // empty with --all.
    withModule(session, macs.at(0), true, [=](const p7::Module& device) {
        // The kind is known only once the module has answered. Nothing has been written at this
        // point, so a mismatch leaves the module as it was.
        if (!fitsKind(profile, device.kind))
            return fail(ExitUsage, profileText(ProfileText::ProfileKind)
                                       .arg(terminalSafe(fileName), profile.kind, kindName(device.kind)));
        WriteRequest request;
        // Called by writeRecords with the records just read, so the profile is laid over the
        // module's present state and not over defaults. It may return an error text instead, which
        // stops the write.
        request.change = [profile](const ModuleRecords& module) { return appliedRecords(module, profile); };
        request.named = profile.named;
        request.withCloud = profile.withCloud;
        request.verify = verify;
        // Reached only after a successful write. With --verify a failed comparison has already
        // ended in fail(), so false here just means that no check was asked for.
        writeRecords(session, device, request, [=](bool verified) {
            succeed(ctlText(verified ? CtlText::WrittenVerified : CtlText::Written)
                        .arg(device.macText(), profile.named.join(QStringLiteral(", "))),
                    QJsonObject{{"mac", device.macText()},
                                {"kind", kindName(device.kind)},
                                {"file", fileName},
                                {"written", QJsonArray::fromStringList(profile.named)},
                                {"verified", verified}});
        });
    });
}

}  // namespace

void addProfileCommands(QList<Command>& list)
{
    // The two numbers are the least and the most arguments, here exactly MAC and FILE.
    list.append({"export", "MAC FILE", "Reads the module and saves its parameters as a JSON profile.", 2, 2,
                 describeExport, runExport});
    // At least one argument, because --all leaves only the file, and -1 for no upper limit on the
    // MACs. A lone file without --all therefore passes the count, and it is up to selectModules to
    // judge the empty list.
    list.append({"import", "MAC...|--all FILE",
                 "Writes the parameters of a JSON profile (each module's own StaticIP, UserMAC, name and login kept).",
                 1, -1, describeImport, runImport});
}

}  // namespace p7ctl
