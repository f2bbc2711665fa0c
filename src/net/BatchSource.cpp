// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchSource.h"

namespace p7 {

// Does the bookkeeping for the end of a batch item: endItem stores the outcome, counts it in the
// caller's counter and signals the item, then the whole batch after the last one.
QString BatchSource::itemDetail(int index, bool) const
{
    return items()[std::size_t(index)].detail;
}

void BatchSource::endItem(std::vector<BatchItem>& items, int& finishedCount, int index,
                          BatchOutcome outcome, SkipReason skip, const QString& detail)
{
    BatchItem& item = items[std::size_t(index)];
    // An item ended twice keeps its first outcome and is counted once.
    if (item.outcome != BatchOutcome::Waiting)
        return;
    item.outcome = outcome;
    item.skip = skip;
    item.detail = detail;
    ++finishedCount;
    emit itemFinished(index);
    if (finishedCount == int(items.size()))
        emit finished();
}

}  // namespace p7
