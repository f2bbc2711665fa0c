// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceListModel.h"

namespace p7 {

namespace {

// A batch gathers what arrives within this time.
constexpr int BatchIntervalMs = 20;

}  // namespace

// The captions stand in the order of the Column enum, since headerData uses the section as their
// index.
DeviceListModel::DeviceListModel(QObject* parent)
    : QAbstractTableModel(parent),
      captions_{QString::fromUtf8("设备IP"), QString::fromUtf8("设备名称"),
                QString::fromUtf8("MAC地址"), QString::fromUtf8("版本"), "Flag", "IpIndex"}
{
    batchTimer_.setSingleShot(true);
    batchTimer_.setInterval(BatchIntervalMs);
    connect(&batchTimer_, &QTimer::timeout, this, &DeviceListModel::flush);
}

// The timer starts with the first queued row and is not restarted by later ones, so a steady
// stream of answers cannot put the batch off.
void DeviceListModel::appendRow(DeviceRow row)
{
    queued_.push_back(std::move(row));
    if (!batchTimer_.isActive())
        batchTimer_.start();
}

// Runs on the timer or by a direct call; stopping the timer spares a pending tick that would find
// nothing.
void DeviceListModel::flush()
{
    batchTimer_.stop();
    if (queued_.empty())
        return;
    const int first = static_cast<int>(rows_.size());
    // The last row is inclusive: with 100 rows and 5 queued the range is 100 to 104. An empty
    // queue would make it end before it starts, hence the return above.
    beginInsertRows({}, first, first + static_cast<int>(queued_.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(queued_.begin()),
                 std::make_move_iterator(queued_.end()));
    queued_.clear();
    endInsertRows();
    emit rowsFlushed(static_cast<int>(rows_.size()));
}

// Queued rows go too, or answers from before the clearing would appear in the emptied list.
void DeviceListModel::clearRows()
{
    batchTimer_.stop();
    queued_.clear();
    beginResetModel();
    rows_.clear();
    endResetModel();
}

// The pointer leads into rows_ and holds only until the next flush or clearing. An index out of
// range, such as -1 for no selection, gives nullptr.
const DeviceRow* DeviceListModel::row(int index) const
{
    return index >= 0 && index < static_cast<int>(rows_.size()) ? &rows_[index] : nullptr;
}

void DeviceListModel::setCaptions(const QStringList& captions)
{
    // Captions beyond the visible columns are ignored; a shorter list leaves the remaining ones
    // unchanged.
    for (int i = 0; i < captions.size() && i < ColFlag; ++i)
        captions_[i] = captions[i];
    emit headerDataChanged(Qt::Horizontal, 0, ColFlag - 1);
}

int DeviceListModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DeviceListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const DeviceRow* r = row(index.row());
    if (!r)
        return {};
    switch (index.column()) {
    case ColIP: return r->ip;
    case ColName: return r->name;
    case ColMac: return r->mac;
    case ColVersion: return r->version;
    case ColFlag: return QString::number(r->kind);
    case ColIpIndex: return QString::number(r->ipIndex);
    default: return {};
    }
}

QVariant DeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= captions_.size())
        return {};
    return captions_[section];
}

}  // namespace p7
