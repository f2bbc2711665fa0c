// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetSteps.h"

#include "BlockBuild.h"
#include "Commands.h"
#include "CtlInterrupt.h"
#include "CtlOutput.h"
#include "CtlTexts.h"
#include "HexLog.h"

#include "AddressRefusalTexts.h"
#include "ModuleBatch.h"
#include "Outcomes.h"
#include "SharedAnswers.h"
#include "Unit_AppLang.h"

#include <QCoreApplication>
#include <QJsonArray>

namespace p7ctl {

namespace {

// Carries a network command through a chain of asynchronous steps that share one NetSession: a
// search picks the module, a batch of one reads or writes it, and a continuation takes the result.
// withModule hands its module to the caller, who passes it to readModule or writeRecords; both of
// these go through runOne. A write that is to be verified ends in verifyWrite, which comes back to
// readModule. Each step returns before its work is over, so callbacks hold copies or shared
// pointers, not references to locals. batchItemStatus turns a batch outcome into the exit status
// and text that fail() gets.
QString portInUseText()
{
    return QString::number(p7::SearchPort) + langText("lang_Hint_UDPPortInUse");
}

bool chinese()
{
    return p7::CurrentUiLanguage() == p7::UiLanguage::Chinese;
}

// A batch of one module: started by start, handed to done with its one item when it ended. A
// Ctrl+C cancels what has not left.
void runOne(NetSession* session, const p7::Module& module, std::function<void(p7::ModuleBatch&)> start,
            std::function<void(const p7::ModuleBatch&)> done)
{
    auto* batch = new p7::ModuleBatch(session->udp(), {module}, session);
    catchInterrupts(batch, [batch] { batch->cancel(); });
    // The deletion is only queued here, so done can still read the batch through its reference.
    // Once control is back in the event loop the batch goes, so done must copy whatever it wants
    // to keep.
    QObject::connect(batch, &p7::ModuleBatch::finished, batch, [batch, done] {
        batch->deleteLater();
        done(*batch);
    });
    // Started last, so that a batch which finishes while still inside start() already has its
    // handler connected.
    start(*batch);
}

// Ends the program unless the one item is done; true when it is.
bool itemDone(const p7::ModuleBatch& batch)
{
    const p7::BatchItem& item = batch.items().front();
    QString message;
    // batchItemStatus leaves the message empty for Done, so it is only used on the failing path
    // below.
    const int status = batchItemStatus(item, message, batch.itemDetail(0, chinese()));
    if (status == ExitDone)
        return true;
    fail(status, message);
    return false;
}

// The search, the read and the write are over; the module must now hold what was asked.
void verifyWrite(NetSession* session, const p7::Module& module, const ModuleRecords& before,
                 const ModuleRecords& asked, const QStringList& named, std::function<void(bool)> done)
{
    // A new login is the one the module takes from now on: the read-back carries it, and the old
    // one only when the module refuses the new (one that keeps its login whatever is stored).
    std::optional<p7::Login> fallback;
    if (named.contains(QLatin1String("Username")) || named.contains(QLatin1String("Password"))) {
        fallback = session->udp().loginFor(module.mac);
        session->udp().setLoginOverride(p7::Login{asked.base.Username, asked.base.Password});
    }
    // A named UserMAC is what the module's reply carries from now on.
    const auto newMac = named.contains(QLatin1String("UserMAC")) ? p7::MacAddress::parse(asked.base.UserMAC)
                                                                 : std::nullopt;
    auto check = [=](const p7::Module& target) {
        readModule(
            session, target,
            [=](const ReadResult& again) {
                const QStringList differing = verifyMismatches(before, asked, named, again.records);
                if (!differing.isEmpty())
                    return fail(ExitModuleError, ctlText(CtlText::VerifyFailed).arg(differing.join(", ")));
                done(true);
            },
            newMac.value_or(p7::MacAddress()), fallback);
    };
    if (!newMac || newMac->isOwnMacMarker() || *newMac == module.mac)
        return check(module);
    // A module that has restarted answers under its new MAC; one that has not, under the old.
    session->search(*newMac, [=](const QList<p7::Module>& found) {
        for (const p7::Module& m : found)
            if (m.mac == *newMac)
                return check(m);
        check(module);
    });
}

}  // namespace

NetSession* newSession(const GlobalOptions& options)
{
    // The application object owns the session, so it must exist first. The session then outlives
    // the command function, which returns while its steps are still running.
    auto* session = new NetSession(options, QCoreApplication::instance());
    if (options.hex)
        attachHexLog(session->udp());
    return session;
}

// Call it first in a search's callback: an empty result would otherwise be reported as a module
// not found. The port is asked about before the bindings, because a taken port can also leave
// none. On true, fail() has already been called and the caller only has to return.
bool searchFailed(NetSession* session)
{
    if (session->portInUse())
        fail(ExitLocalFailure, portInUseText());
    else if (session->noInterfaces() || session->udp().bindingCount() == 0)
        fail(ExitLocalFailure, ctlText(CtlText::NoLocalAddress));
    else
        return false;
    return true;
}

// Groups the answer addresses by MAC, then drops the groups of one. A module that answered twice
// from the same address, say to the broadcast and to the unicast search, counts once and is no
// twin.
QMap<QString, QStringList> sharedMacs(const QList<p7::Module>& found)
{
    QMap<QString, QStringList> addresses;
    for (const p7::Module& m : found) {
        QStringList& list = addresses[m.macText()];
        if (!list.contains(m.answerAddress()))
            list << m.answerAddress();
    }
    // erase() returns the next entry, so the loop header has no increment. With MAC A at one
    // address and B at two, A is erased and only B stays.
    for (auto it = addresses.begin(); it != addresses.end();)
        it = it->size() > 1 ? std::next(it) : addresses.erase(it);
    return addresses;
}

namespace {

void findModule(NetSession* session, const QString& macArgument, bool needSupported, bool refuseShared,
                std::function<void(const p7::Module&, const QList<p7::Module>&)> then)
{
    const auto mac = p7::MacAddress::parse(macArgument.trimmed().toStdString());
    if (!mac)
        return fail(ExitUsage, ctlText(CtlText::BadMac).arg(terminalSafe(macArgument)));
    session->search(*mac, [=](const QList<p7::Module>& found) {
        if (searchFailed(session))
            return;
        p7::SharedAnswers shared;
        for (const p7::Module& module : found)
            shared.add(module);
        for (const p7::Module& module : found) {
            if (module.mac != *mac)
                continue;
            if (needSupported && !module.configurable())
                return fail(ExitModuleError, langText("lang_Hint_VerIncompatible"));
            if (shared.sharesMac(module)) {
                const QStringList twins = shared.addressesOfMac(module);
                if (refuseShared)
                    return fail(ExitModuleError, p7::SharedMacWriteRefusal(shared, module),
                                QJsonObject{{"mac", module.macText()},
                                            {"shared_mac", QJsonArray::fromStringList(twins)},
                                            {"written", false}});
                note(ctlText(CtlText::SameMacTwice).arg(module.macText(), twins.join(QStringLiteral(", "))));
            }
            return then(module, found);
        }
        fail(ExitNotFound, ctlText(CtlText::NotFound).arg(QString::fromStdString(mac->text())));
    });
}

}  // namespace

void withModule(NetSession* session, const QString& macArgument, bool needSupported,
                std::function<void(const p7::Module&)> then)
{
    findModule(session, macArgument, needSupported, false,
               [then](const p7::Module& m, const QList<p7::Module>&) { then(m); });
}

void withModuleToWrite(NetSession* session, const QString& macArgument,
                       std::function<void(const p7::Module&, const QList<p7::Module>& found)> then)
{
    // Every network write carries the base block: identity, address and login go to all.
    findModule(session, macArgument, true, true, std::move(then));
}

void readModule(NetSession* session, const p7::Module& module, std::function<void(const ReadResult&)> then,
                const p7::MacAddress& owner, const std::optional<p7::Login>& fallback)
{
    // A reply that was not taken from the module's address tells why a read may end without an
    // answer: the module answers under another UserMAC.
    auto* watch = new QObject(session);
    auto dropped = std::make_shared<QStringList>();
    QObject::connect(&session->udp(), &p7::TUdpSvr::OnUnasked, watch,
                     [dropped, module](const p7::Bytes& bytes, const QString& peer, quint16, int code) {
                         if (code != 0 || bytes.size() != std::size_t(p7::ParamReplyLen) || peer != module.answerAddress())
                             return;
                         if (const auto base = p7::DecodeBaseParam(p7::ByteView(bytes).first(p7::BaseBlockLen)))
                             *dropped << QString::fromStdString(base->UserMAC);
                     });
    runOne(
        session, module, [owner](p7::ModuleBatch& batch) { batch.runRead(owner); },
        [=](const p7::ModuleBatch& batch) {
            watch->deleteLater();
            const p7::BatchItem& item = batch.items().front();
            if (item.outcome == p7::BatchOutcome::LoginRejected && fallback) {
                session->udp().setLoginOverride(*fallback);
                return readModule(session, module, then, owner);
            }
            if (item.outcome == p7::BatchOutcome::NoAnswer && !dropped->isEmpty())
                return fail(ExitNoAnswer, ctlText(CtlText::DroppedReply)
                                              .arg(module.answerAddress(), terminalSafe(dropped->front()),
                                                   QString::fromStdString((owner.isNull() ? module.mac : owner).text())));
            if (!itemDone(batch))
                return;
            ReadResult read;
            const p7::ParamReply& reply = *item.before;
            read.records.base = reply.base;
            read.records.port = reply.port;
            read.records.cloud = reply.cloud;
            read.paramReply = reply.bytes;
            read.cloudReply = reply.cloudBytes;
            then(read);
        });
}

void writeRecords(NetSession* session, const p7::Module& module, const WriteRequest& request,
                  std::function<void(bool verified)> done)
{
    auto asked = std::make_shared<ModuleRecords>();
    auto before = std::make_shared<ModuleRecords>();
    const p7::BlockBuilder build = [=](const p7::Module& target,
                                       const p7::ParamReply& reply) -> std::variant<p7::BatchBlocks, QString> {
        *before = ModuleRecords{reply.base, reply.port, reply.cloud};
        auto changed = request.change(*before);
        if (const QString* error = std::get_if<QString>(&changed))
            return *error;
        *asked = std::get<ModuleRecords>(changed);
        // Its own mask and gateway are known only now: the address as the write would leave it.
        if (auto why = p7::AddressWriteRefusal(before->base, asked->base, request.scope))
            return *why;
        if (auto refusal = refuseUnwritable(target.kind, WritePath::Network, *before, *asked, request.named,
                                            request.withCloud, reply.cloudBytes.has_value()))
            return *refusal;
        auto built = buildBlocks(target.kind, reply.bytes, reply.cloudBytes, *asked, request.withCloud);
        if (const QString* error = std::get_if<QString>(&built))
            return *error;
        BuiltBlocks& b = std::get<BuiltBlocks>(built);
        return p7::BatchBlocks{std::move(b.base), std::move(b.port), std::move(b.cloud)};
    };
    runOne(
        session, module, [build](p7::ModuleBatch& batch) { batch.runReadThenWrite(build); },
        [=](const p7::ModuleBatch& batch) {
            if (!itemDone(batch))
                return;
            if (!request.verify)
                return done(false);
            verifyWrite(session, module, *before, *asked, request.named, done);
        });
}

// The message is not cleared here, so pass an empty one. Cases that break get the detail appended
// at the end; cases that return do not.
int batchItemStatus(const p7::BatchItem& item, QString& message, const QString& detail)
{
    int status = ExitNoAnswer;
    switch (item.outcome) {
    case p7::BatchOutcome::Done:
        return ExitDone;
    case p7::BatchOutcome::LoginRejected:
        message = langText("lang_Hint_PswdErr");
        status = ExitLoginRejected;
        break;
    case p7::BatchOutcome::ModuleError:
        message = langText("lang_Hint_OtherErr");
        // With several check errors the last one gives the text.
        for (const p7::Verdict& v : item.verdicts)
            if (v.code == p7::MsgCheckErr)
                message = langText("lang_Hint_CheckErr") + terminalSafe(v.text);
        status = ExitModuleError;
        break;
    // No text of their own: the message is then the detail alone.
    case p7::BatchOutcome::OtherAddress:
    case p7::BatchOutcome::Unsure:
        status = ExitModuleError;
        break;
    // An item still waiting when the batch has ended counts as one without an answer.
    case p7::BatchOutcome::Waiting:
    case p7::BatchOutcome::NoAnswer:
        message = ctlText(CtlText::NoAnswer);
        status = ExitNoAnswer;
        break;
    case p7::BatchOutcome::Skipped:
        switch (item.skip) {
        case p7::SkipReason::Cancelled:
            message = ctlText(CtlText::OutcomeCancelled);
            return ExitInterrupted;
        case p7::SkipReason::NotBuilt:
            message = ctlText(CtlText::Refused).arg(item.detail);
            return ExitUsage;
        case p7::SkipReason::None:
        case p7::SkipReason::NotSupported:
            break;
        }
        message = langText("lang_Hint_VerIncompatible");
        return ExitModuleError;
    }
    // A message "M" with detail "D" becomes "M D"; an empty message becomes just "D".
    if (!detail.isEmpty())
        message = message.isEmpty() ? detail : message + QLatin1Char(' ') + detail;
    return status;
}

}  // namespace p7ctl
