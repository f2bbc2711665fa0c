// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetSteps.h"

#include "BlockBuild.h"
#include "Commands.h"
#include "CtlOutput.h"
#include "CtlTexts.h"
#include "HexLog.h"

#include "MacText.h"

#include <QCoreApplication>

namespace p7ctl {

namespace {

QString portInUseText()
{
    return QString::number(p7::SearchPort) + langText("lang_Hint_UDPPortInUse");
}

// The search, the read and the write are over; the module must now hold what was asked.
void verifyWrite(NetSession* session, const FoundDevice& device, const ReadResult& before,
                 const WriteRequest& request, std::function<void(bool)> done)
{
    auto check = [=](const FoundDevice& target) {
        // A named UserMAC is what the module's reply carries from now on.
        const QString owner = request.named.contains(QLatin1String("UserMAC"))
                                  ? QString::fromStdString(request.records.base.UserMAC)
                                  : QString();
        readModule(
            session, target,
            [=](const ReadResult& again) {
                const QStringList differing =
                    verifyMismatches(before.records, request.records, request.named, again.records);
                if (!differing.isEmpty())
                    return fail(ExitModuleError, ctlText(CtlText::VerifyFailed).arg(differing.join(", ")));
                done(true);
            },
            owner);
    };
    const std::string newMac = request.records.base.UserMAC;
    const bool macChanged = request.named.contains(QLatin1String("UserMAC")) && !p7::IsOwnMacMarker(newMac) &&
                            p7::CompactMacText(newMac) != p7::CompactMacText(device.mac.toStdString());
    if (!macChanged)
        return check(device);
    // A module that has restarted answers under its new MAC; one that has not, under the old.
    session->search({}, [=](const QList<FoundDevice>& found) {
        for (const FoundDevice& d : found)
            if (p7::CompactMacText(d.mac.toStdString()) == p7::CompactMacText(newMac))
                return check(d);
        check(device);
    });
}

}  // namespace

NetSession* newSession(const GlobalOptions& options)
{
    auto* session = new NetSession(options.waitMs, options.scope(), options.login, QCoreApplication::instance());
    if (options.hex)
        attachHexLog(session->udp());
    return session;
}

bool searchFailed(NetSession* session)
{
    if (session->portInUse())
        fail(ExitLocalFailure, portInUseText());
    else if (session->udp().bindingCount() == 0)
        fail(ExitLocalFailure, ctlText(CtlText::NoLocalAddress));
    else
        return false;
    return true;
}

void withModule(NetSession* session, const QString& macArgument, bool needSupported,
                std::function<void(const FoundDevice&)> then)
{
    const QString mac = normaliseMac(macArgument);
    if (mac.isEmpty())
        return fail(ExitUsage, ctlText(CtlText::BadMac).arg(terminalSafe(macArgument)));
    session->search(mac, [=](const QList<FoundDevice>& found) {
        if (searchFailed(session))
            return;
        for (const FoundDevice& device : found) {
            if (device.mac != mac)
                continue;
            if (needSupported && device.kind == p7::KindNone)
                return fail(ExitModuleError, langText("lang_Hint_VerIncompatible"));
            return then(device);
        }
        fail(ExitNotFound, ctlText(CtlText::NotFound).arg(mac));
    });
}

void readModule(NetSession* session, const FoundDevice& device,
                std::function<void(const ReadResult&)> then, const QString& owner)
{
    session->read(
        device,
        [=](const ReadResult& result) {
            switch (result.outcome) {
            case ReadOutcome::NoAnswer:
                // Say why, when the module did answer but under another UserMAC.
                if (!result.dropped.isEmpty()) {
                    const DroppedReply& d = result.dropped.front();
                    return fail(ExitNoAnswer,
                                ctlText(CtlText::DroppedReply)
                                    .arg(d.sender, terminalSafe(d.userMac), owner.isEmpty() ? device.mac : owner));
                }
                return fail(ExitNoAnswer, ctlText(CtlText::NoAnswer));
            case ReadOutcome::LoginRejected: return fail(ExitLoginRejected, langText("lang_Hint_PswdErr"));
            case ReadOutcome::ModuleError: return fail(ExitModuleError, langText("lang_Hint_OtherErr"));
            case ReadOutcome::Read: return then(result);
            }
        },
        owner);
}

int verdictsOutcome(const Verdicts& verdicts, QString& message)
{
    int code = ExitDone;
    for (const Verdict& v : verdicts.received) {
        switch (v.code) {
        case p7::MsgPswdErr:
            message = langText("lang_Hint_PswdErr");
            return ExitLoginRejected;
        case p7::MsgOtherErr:
            message = langText("lang_Hint_OtherErr");
            code = ExitModuleError;
            break;
        case p7::MsgCheckErr:
            message = langText("lang_Hint_CheckErr") + terminalSafe(v.text);
            code = ExitModuleError;
            break;
        default:
            break;
        }
    }
    if (code == ExitDone && verdicts.received.size() < verdicts.expected) {
        message = ctlText(CtlText::NoAnswer);
        return ExitNoAnswer;
    }
    return code;
}

void writeRecords(NetSession* session, const FoundDevice& device, const ReadResult& read,
                  const WriteRequest& request, std::function<void(bool verified)> done)
{
    if (auto refusal = refuseUnwritable(device.kind, WritePath::Network, read.records, request.records,
                                        request.named, request.withCloud, read.cloudReply.has_value()))
        return fail(ExitUsage, ctlText(CtlText::Refused).arg(*refusal));
    auto built = buildBlocks(device.kind, read.paramReply, read.cloudReply, request.records, request.withCloud);
    if (auto* error = std::get_if<QString>(&built))
        return fail(ExitUsage, ctlText(CtlText::Refused).arg(*error));
    const BuiltBlocks blocks = std::get<BuiltBlocks>(built);
    session->writeSequence(device, blocks.base, blocks.port, blocks.cloud, [=](const Verdicts& verdicts) {
        QString message;
        const int code = verdictsOutcome(verdicts, message);
        if (code != ExitDone)
            return fail(code, message);
        if (!request.verify)
            return done(false);
        verifyWrite(session, device, read, request, done);
    });
}

}  // namespace p7ctl
