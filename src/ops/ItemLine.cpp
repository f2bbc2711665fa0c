// SPDX-License-Identifier: GPL-3.0-or-later
#include "ItemLine.h"

#include "ItemLineTexts.h"

namespace p7 {

namespace {

ItemLineText outcomeText(BatchOutcome outcome)
{
    switch (outcome) {
    case BatchOutcome::Waiting: return ItemLineText::Waiting;
    case BatchOutcome::Done: return ItemLineText::Done;
    case BatchOutcome::LoginRejected: return ItemLineText::LoginRejected;
    case BatchOutcome::ModuleError: return ItemLineText::ModuleError;
    case BatchOutcome::NoAnswer: return ItemLineText::NoAnswer;
    case BatchOutcome::OtherAddress: return ItemLineText::OtherAddress;
    case BatchOutcome::Unsure: return ItemLineText::Unsure;
    case BatchOutcome::Skipped: break;
    }
    return ItemLineText::Skipped;
}

}  // namespace

QString ItemOutcomeWords(const BatchSource& source, int index, bool chinese, const QString& more)
{
    const BatchItem& item = source.items()[std::size_t(index)];
    const QString outcome = itemLineText(outcomeText(item.outcome), chinese);
    if (item.outcome == BatchOutcome::Waiting)
        return outcome;
    QString why = source.itemDetail(index, chinese);
    if (!more.isEmpty())
        why = why.isEmpty() ? more : why + (chinese ? QStringLiteral("；") : QStringLiteral("; ")) + more;
    // A skip says why first: nothing was sent, or what could not be made (then the detail alone).
    if (item.outcome == BatchOutcome::Skipped && item.skip != SkipReason::NotBuilt && item.skip != SkipReason::None) {
        const QString reason =
            itemLineText(item.skip == SkipReason::Cancelled ? ItemLineText::Cancelled : ItemLineText::NotSupported, chinese);
        why = why.isEmpty() ? reason : reason + QLatin1Char(' ') + why;
    }
    return why.isEmpty() ? outcome : itemLineText(ItemLineText::WithDetail, chinese).arg(outcome, why);
}

ItemLine ItemEndLine(const BatchSource& source, int index, const QString& operation, bool chinese)
{
    const BatchItem& item = source.items()[std::size_t(index)];
    const QString outcome = ItemOutcomeWords(source, index, chinese);
    const QString mac = item.target.macText();
    QString text = source.upgradesFirmware()
                       ? itemLineText(ItemLineText::UpgradeLine, chinese)
                             .arg(operation, mac, item.target.ip, QString::number(item.target.version), outcome)
                       : itemLineText(ItemLineText::Line, chinese).arg(operation, mac, item.target.ip, outcome);
    return {text, item.outcome == BatchOutcome::Done};
}

}  // namespace p7
