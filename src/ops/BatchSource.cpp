// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchSource.h"

namespace p7 {

// Keeps the items of an operation and counts them off: endItem takes an item out of Waiting and
// signals it, and signals the end once the count reaches the number of items.
BatchSource::BatchSource(std::vector<Module> targets, QObject* parent) : QObject(parent)
{
    items_.reserve(targets.size());
    for (Module& t : targets) {
        BatchItem item;
        item.target = std::move(t);
        items_.push_back(std::move(item));
    }
}

QString BatchSource::itemDetail(int index, bool) const
{
    return items_[std::size_t(index)].detail;
}

void BatchSource::endItem(int index, BatchOutcome outcome, SkipReason skip, const QString& detail)
{
    BatchItem& item = items_[std::size_t(index)];
    if (item.outcome != BatchOutcome::Waiting)
        return;
    item.outcome = outcome;
    item.skip = skip;
    item.detail = detail;
    ++finished_;
    recordHistory(index);
    emit itemFinished(index);
    if (finished_ == int(items_.size()))
        emit finished();
}

}  // namespace p7
