// SPDX-License-Identifier: GPL-3.0-or-later
#include "Outcomes.h"

#include <QStringList>

namespace p7 {

namespace {

// Turns a request's outcome into a batch outcome, an item's outcome into a fixed key, and a
// request's result into a sentence in English or Chinese. RequestDetail picks the sentence by
// outcome and leaves a stopped write sequence to stoppedWriteDetail, which sorts the steps by
// their verdicts. Both languages stand side by side in the pick calls and share their arguments,
// so %1 and %2 must mean the same in each. No state is kept between calls.
QString pick(bool chinese, const char* en, const char* zh)
{
    return QString::fromUtf8(chinese ? zh : en);
}

// A code not listed shows as its decimal number, so the sentence built around it still names a
// step.
QString stepName(std::uint8_t code, bool chinese)
{
    switch (code) {
    case CmdWriteBase: return pick(chinese, "the base block", "基本参数块");
    case CmdWritePort: return pick(chinese, "the port block", "串口参数块");
    case CmdWriteCloud: return pick(chinese, "the cloud block", "云参数块");
    case CmdRestart: return pick(chinese, "the restart", "重启");
    case CmdEndWrite: return pick(chinese, "the end of the write", "写入结束");
    case CmdFactoryReset: return pick(chinese, "the factory reset", "恢复出厂设置");
    case CmdReadParam: return pick(chinese, "the read", "读取");
    default: return QString::number(code);
    }
}

// For other codes the verdict's own text is used, whichever language was asked for.
QString verdictName(const Verdict& v, bool chinese)
{
    switch (v.code) {
    case MsgPswdErr: return pick(chinese, "user name or password wrong", "用户名或密码错误");
    case MsgCheckErr: return pick(chinese, "checksum error", "校验错误");
    case MsgOtherErr: return pick(chinese, "other error", "其他错误");
    default: return v.text;
    }
}

// A write sequence that was stopped: what the module took and that the rest never left.
QString stoppedWriteDetail(const RequestResult& r, bool chinese)
{
    const QString sep = pick(chinese, ", ", "、");
    QStringList taken;
    QString refused;
    for (const RequestStep& s : r.steps) {
        // A step without a verdict counts as neither taken nor refused.
        if (!s.verdict)
            continue;
        // Every acknowledged step is listed, but only the first refusal is named.
        if (s.verdict->isAck())
            taken << stepName(s.code, chinese);
        else if (refused.isEmpty())
            refused = pick(chinese, "The module refused %1 (%2). ", "模块拒绝了%1（%2）。")
                          .arg(stepName(s.code, chinese), verdictName(*s.verdict, chinese));
    }
    // No step carries a refusal, yet the result's full list of verdicts may hold one. The step is
    // then unknown, so the sentence speaks of a datagram.
    if (refused.isEmpty())
        for (const Verdict& v : r.verdicts)
            if (!v.isAck()) {
                refused = pick(chinese, "The module refused a datagram (%1). ", "模块拒绝了一个数据包（%1）。")
                              .arg(verdictName(v, chinese));
                break;
            }
    // The last step stands for what puts the change into effect. With steps base, port and
    // restart, the base acknowledged and the port refused as "other error", the text reads: The
    // module refused the port block (other error). It took: the base block. The rest was not sent:
    // the restart did not happen, so the change is not in effect.
    const QString commit = r.steps.empty() ? QString() : stepName(r.steps.back().code, chinese);
    return refused +
           pick(chinese, "It took: %1. The rest was not sent: %2 did not happen, so the change is not in effect.",
                "已接受：%1。其余未发送：未执行%2，更改未生效。")
               .arg(taken.isEmpty() ? pick(chinese, "nothing", "无") : taken.join(sep), commit);
}

}  // namespace

// NotSent becomes Skipped; the reason for the skip is not known here and is set by the batch. The
// switch has no default, so a compiler that checks enum switches can point out a new outcome; the
// last return serves values outside the enumeration.
BatchOutcome BatchOutcomeOf(RequestOutcome outcome)
{
    switch (outcome) {
    case RequestOutcome::Done: return BatchOutcome::Done;
    case RequestOutcome::LoginRejected: return BatchOutcome::LoginRejected;
    case RequestOutcome::ModuleError: return BatchOutcome::ModuleError;
    case RequestOutcome::NoAnswer: return BatchOutcome::NoAnswer;
    case RequestOutcome::NotSent: return BatchOutcome::Skipped;
    case RequestOutcome::OtherAddress: return BatchOutcome::OtherAddress;
    case RequestOutcome::Unsure: return BatchOutcome::Unsure;
    }
    return BatchOutcome::NoAnswer;
}

QString OutcomeKey(const BatchItem& item)
{
    switch (item.outcome) {
    case BatchOutcome::Done: return QStringLiteral("done");
    case BatchOutcome::LoginRejected: return QStringLiteral("login-rejected");
    case BatchOutcome::ModuleError: return QStringLiteral("module-error");
    // An item still waiting has the same key as one that got no answer.
    case BatchOutcome::Waiting:
    case BatchOutcome::NoAnswer: return QStringLiteral("no-answer");
    case BatchOutcome::OtherAddress: return QStringLiteral("other-address");
    case BatchOutcome::Unsure: return QStringLiteral("unsure");
    case BatchOutcome::Skipped: break;
    }
    // Only skipped items get here. Cancelled has a key of its own; the other reasons, such as
    // NotSupported and NotBuilt, share "skipped".
    return item.skip == SkipReason::Cancelled ? QStringLiteral("cancelled") : QStringLiteral("skipped");
}

QString RequestDetail(const RequestResult& r, bool chinese)
{
    const QString others = r.otherSenders.join(QStringLiteral(", "));
    switch (r.outcome) {
    case RequestOutcome::OtherAddress:
        return pick(chinese, "Answers came from %1, not from %2 where the search found the module: it may have "
                             "done it, answering from another address.",
                    "应答来自 %1，而不是搜索时发现模块的地址 %2：模块可能已执行，但从另一个地址应答。")
            .arg(others, r.target.answerAddress());
    case RequestOutcome::Unsure: {
        QString text = pick(chinese,
                            "More answers came from %1 than datagrams went to it (a copy of an answer, or another "
                            "module on that address): what the module did cannot be told.",
                            "来自 %1 的应答多于发给它的数据包（应答的副本，或同一地址上的另一个模块）：无法确定模块是否执行。")
                           .arg(r.target.answerAddress());
        // The doubt about the answers comes first, then what the verdicts say of the steps, as the
        // write also broke off.
        if (r.stopped)
            text += QLatin1Char(' ') + stoppedWriteDetail(r, chinese);
        return text;
    }
    case RequestOutcome::NoAnswer:
        // Without other senders the outcome says it all, and the detail stays empty.
        if (!r.otherSenders.isEmpty())
            return pick(chinese, "No answer from %1; %2 answered meanwhile: a module that answers from another address "
                                 "than it was found at?",
                        "%1 没有应答；期间 %2 有应答：模块是否从另一个地址应答？")
                .arg(r.target.answerAddress(), others);
        return {};
    case RequestOutcome::LoginRejected:
    case RequestOutcome::ModuleError:
        // A rejected command or read has no steps worth listing, so only a stopped write sequence
        // gets a text.
        return r.kind == RequestKind::WriteSequence && r.stopped ? stoppedWriteDetail(r, chinese) : QString();
    case RequestOutcome::Done:
    case RequestOutcome::NotSent:
        return {};
    }
    return {};
}

QString RequestStepName(std::uint8_t code, bool chinese)
{
    return stepName(code, chinese);
}

}  // namespace p7
