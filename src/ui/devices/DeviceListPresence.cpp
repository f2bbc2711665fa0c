// SPDX-License-Identifier: GPL-3.0-or-later
// The device list's marks of what changed since the earlier searches of this session: missing
// rows (kept, never selectable) and new ones.
#include "DeviceListModel.h"

#include "ModulePresence.h"

#include <algorithm>

namespace p7 {

void DeviceListModel::dropAnsweredMissing(const QSet<quint64>& answered)
{
    // A module listed as missing that answers again (an address search after the list settled)
    // is no longer missing: its answering row stays, the missing one goes.
    if (missingSince_.isEmpty())
        return;
    for (int i = static_cast<int>(rows_.size()) - 1; i >= 0; --i) {
        if (!rows_[std::size_t(i)].missing || !answered.contains(rows_[std::size_t(i)].macKey))
            continue;
        missingSince_.remove(rows_[std::size_t(i)].macKey);
        beginRemoveRows({}, i, i);
        rows_.erase(rows_.begin() + i);
        endRemoveRows();
    }
}

void DeviceListModel::markPresence()
{
    fullSearch_ = false;
    std::vector<MacAddress> found;
    for (const DeviceRow& r : rows_)
        if (!r.missing)
            found.push_back(r.module.mac);
    const ops::PresenceChange change = ops::comparePresence(seenOrder_, found);
    if (searchedBefore_) {
        QSet<quint64> fresh;
        for (const MacAddress& m : change.fresh)
            fresh.insert(m.key());
        for (DeviceRow& r : rows_)
            r.fresh = fresh.contains(r.macKey);
        if (!rows_.empty())
            emit dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, ColumnCount - 1));
    }
    for (const DeviceRow& r : rows_) {
        if (r.missing)
            continue;
        missingSince_.remove(r.macKey);
        if (!seen_.contains(r.macKey))
            seenOrder_.push_back(r.module.mac);
        seen_.insert(r.macKey, r);
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (const MacAddress& m : change.missing) {
        DeviceRow row = seen_.value(m.key());
        row.missing = true;
        row.fresh = false;
        row.missingSince = missingSince_.value(m.key(), now);
        missingSince_.insert(m.key(), row.missingSince);
        queued_.push_back(std::move(row));
    }
    searchedBefore_ = true;
    flush();
}

int DeviceListModel::missingCount() const
{
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const DeviceRow& r) { return r.missing; }));
}

int DeviceListModel::freshCount() const
{
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const DeviceRow& r) { return r.fresh; }));
}

Qt::ItemFlags DeviceListModel::flags(const QModelIndex& index) const
{
    const DeviceRow* r = index.isValid() ? row(index.row()) : nullptr;
    if (r && r->missing)
        return Qt::ItemIsEnabled;  // shown, never selected: no read or command reaches it
    return QAbstractTableModel::flags(index);
}

}  // namespace p7
