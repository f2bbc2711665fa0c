// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceListModel.h"

#include "AssignTexts.h"
#include "ModulePresence.h"
#include "RangeTexts.h"
#include "OwnTexts.h"
#include "RouteTips.h"
#include "UdpDatagrams.h"
#include "WindowTexts.h"
#include "Unit_AppLang.h"
#include "Unit_Public.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QPalette>
#include <QStyle>

#include <algorithm>
#include <numeric>

namespace p7 {

namespace {

// A batch gathers what arrives within this time.
constexpr int BatchIntervalMs = 20;

// Any language other than Chinese gets US English, so the name column has a defined collation
// whatever the interface shows.
QLocale UiLocale()
{
    return CurrentUiLanguage() == UiLanguage::Chinese ? QLocale(QLocale::Chinese, QLocale::China)
                                                      : QLocale(QLocale::English, QLocale::UnitedStates);
}

// Three-way result by two comparisons instead of a subtraction, because the keys include unsigned
// 32 and 64 bit values whose difference would wrap: Compare(3u, 5u) gives -1.
template <typename T>
int Compare(T a, T b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

}  // namespace

// The captions stand in the order of the Column enum, because headerData indexes them by section.
DeviceListModel::DeviceListModel(QObject* parent)
    : QAbstractTableModel(parent),
      captions_{QString::fromUtf8("设备IP"), QString::fromUtf8("设备名称"),
                QString::fromUtf8("MAC地址"), QString::fromUtf8("版本"), "Flag", "IpIndex"}
{
    batchTimer_.setSingleShot(true);
    batchTimer_.setInterval(BatchIntervalMs);
    connect(&batchTimer_, &QTimer::timeout, this, &DeviceListModel::flush);
    // No interval is set here: beginSearch starts it with the full quiet time, quietCheck with
    // whatever is left of it.
    quietTimer_.setSingleShot(true);
    connect(&quietTimer_, &QTimer::timeout, this, &DeviceListModel::quietCheck);
}

namespace {

QString answerKey(const Module& m)
{
    return QString::number(m.mac.key(), 16) + QLatin1Char('|') + m.ip + QLatin1Char('|') + m.route.local;
}

}  // namespace

void DeviceListModel::beginSearchBeside()
{
    searching_ = true;
    lastAnswer_.start();
    quietTimer_.start(SearchQuietMs);
    beside_ = true;
    listedAnswers_.clear();
    for (const std::vector<DeviceRow>* list : {&rows_, &queued_})
        for (const DeviceRow& r : *list)
            if (!r.missing)  // a missing module that answers is listed again
                listedAnswers_.insert(answerKey(r.module));
}

void DeviceListModel::appendRow(DeviceRow row)
{
    if (beside_) {
        const QString key = answerKey(row.module);
        if (listedAnswers_.contains(key))
            return;
        listedAnswers_.insert(key);
    }
    queued_.push_back(std::move(row));
    if (!batchTimer_.isActive())
        batchTimer_.start();
    if (searching_)
        lastAnswer_.start();
}

void DeviceListModel::flush()
{
    batchTimer_.stop();
    if (queued_.empty())
        return;
    for (DeviceRow& r : queued_) {
        const auto ip = Ipv4Address::parse(r.module.ip.toStdString());
        r.ipKey = ip ? ip->value() : 0;
        r.macKey = r.module.mac.key();
        r.arrival = arrivals_++;
        if (r.missing)
            continue;  // it answers nothing now: it shares nothing
        shared_.add(r.module);
        // Nothing known of the PC's networks yet: nothing is marked.
        r.outsideNetworks = ip && !networks_.empty() &&
                            std::none_of(networks_.begin(), networks_.end(),
                                         [&](const Ipv4Subnet& n) { return n.contains(*ip); });
    }
    QSet<quint64> answered;
    if (!missingSince_.isEmpty())
        for (const DeviceRow& r : queued_)
            if (!r.missing)
                answered.insert(r.macKey);
    const int first = static_cast<int>(rows_.size());
    const int count = static_cast<int>(queued_.size());
    beginInsertRows({}, first, first + count - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(queued_.begin()),
                 std::make_move_iterator(queued_.end()));
    queued_.clear();
    endInsertRows();
    // A new row may share its address or MAC with rows listed before: their marks change too.
    const bool marked = std::any_of(rows_.begin() + first, rows_.end(), [this](const DeviceRow& r) {
        return shared_.sharesAddress(r.module) || shared_.sharesMac(r.module);
    });
    if (marked && first > 0)
        emit dataChanged(index(0, ColIP), index(first - 1, ColName));
    if (sortColumn_ >= 0) {
        // The batch sorted on its own, then merged with the rows already in order: linear in
        // the list, no matter how many batches come.
        std::vector<int> order(rows_.size());
        std::iota(order.begin(), order.end(), 0);
        const auto less = [this](int a, int b) { return before(rows_[a], rows_[b]); };
        std::sort(order.begin() + first, order.end(), less);
        std::inplace_merge(order.begin(), order.begin() + first, order.end(), less);
        applyOrder(order);
    }
    dropAnsweredMissing(answered);
    emit rowsFlushed(static_cast<int>(rows_.size()));
}

void DeviceListModel::clearRows()
{
    beside_ = false;
    listedAnswers_.clear();
    batchTimer_.stop();
    queued_.clear();
    beginResetModel();
    rows_.clear();
    shared_.clear();
    endResetModel();
}

void DeviceListModel::setFactoryLogin(const MacAddress& mac, bool factory)
{
    // For an unknown MAC the default is the opposite of factory, so the first report is always
    // stored; a repeated one ends here without a repaint.
    if (factoryLogins_.value(mac.key(), !factory) == factory && factoryLogins_.contains(mac.key()))
        return;
    factoryLogins_.insert(mac.key(), factory);
    // The whole list is searched because one MAC can have several rows.
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
        if (rows_[std::size_t(i)].module.mac == mac)
            emit dataChanged(index(i, ColIP), index(i, ColName));
}

void DeviceListModel::beginSearch()
{
    clearRows();
    fullSearch_ = true;
    searching_ = true;
    lastAnswer_.start();
    quietTimer_.start(SearchQuietMs);
}

void DeviceListModel::setSettleHeld(bool held)
{
    settleHeld_ = held;
    // If the timer is still running, its own timeout will do the check. If it fired during the
    // hold, quietCheck returned without restarting it, and only this call can still settle the
    // search.
    if (!held && searching_ && !quietTimer_.isActive())
        quietCheck();
}

void DeviceListModel::quietCheck()
{
    if (settleHeld_)
        return;  // setSettleHeld(false) looks again
    const qint64 quiet = lastAnswer_.elapsed();
    if (quiet < SearchQuietMs) {
        quietTimer_.start(static_cast<int>(SearchQuietMs - quiet));
        return;
    }
    searching_ = false;
    flush();
    if (fullSearch_)
        markPresence();
    emit searchSettled(static_cast<int>(rows_.size()) - missingCount());
}

void DeviceListModel::setLocalNetworks(std::vector<Ipv4Subnet> networks)
{
    // Rows already inserted keep their mark; queued ones are judged by the networks set when they
    // are flushed.
    networks_ = std::move(networks);
}

// The pointer goes into rows_, so it must not be kept across a flush, a sort or a clear.
const DeviceRow* DeviceListModel::row(int index) const
{
    return index >= 0 && index < static_cast<int>(rows_.size()) ? &rows_[index] : nullptr;
}

void DeviceListModel::setCaptions(const QStringList& captions)
{
    for (int i = 0; i < captions.size() && i < ColFlag; ++i)
        captions_[i] = captions[i];
    emit headerDataChanged(Qt::Horizontal, 0, ColFlag - 1);
    if (sortColumn_ == ColName)
        sort(sortColumn_, sortOrder_);
}

// Arrival numbers are unique, so no two rows compare equal and the result is the same whether the
// list was sorted whole or merged batch by batch. With sortColumn_ at -1 only the arrival number
// decides, whatever the direction.
bool DeviceListModel::before(const DeviceRow& a, const DeviceRow& b) const
{
    int c = 0;
    switch (sortColumn_) {
    case ColIP: c = Compare(a.ipKey, b.ipKey); break;
    case ColName: c = collator_.compare(a.name, b.name); break;
    case ColMac: c = Compare(a.macKey, b.macKey); break;
    case ColVersion: c = Compare(a.module.version, b.module.version); break;
    case ColFlag: c = Compare(a.module.kind, b.module.kind); break;
    case ColIpIndex: c = a.module.route.local.compare(b.module.route.local); break;
    default: break;
    }
    if (c != 0)
        return sortOrder_ == Qt::AscendingOrder ? c < 0 : c > 0;
    // Rows equal in the column (one module on two bindings) stay in arrival order.
    return a.arrival < b.arrival;
}

void DeviceListModel::sort(int column, Qt::SortOrder order)
{
    sortColumn_ = column >= 0 && column < ColumnCount ? column : -1;
    sortOrder_ = order;
    // Renewed only here, so every merge in flush uses the same collation as the sort it builds on.
    collator_ = QCollator(UiLocale());
    std::vector<int> newOrder(rows_.size());
    std::iota(newOrder.begin(), newOrder.end(), 0);
    std::sort(newOrder.begin(), newOrder.end(), [this](int a, int b) { return before(rows_[a], rows_[b]); });
    applyOrder(newOrder);
}

// order must name each old row exactly once, as rows are moved out of rows_. newRowOf is its
// inverse: order {2, 0, 1} gives newRowOf {1, 2, 0}, so a selection on old row 0 follows it to row
// 1.
void DeviceListModel::applyOrder(const std::vector<int>& order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(order.size());
    std::vector<DeviceRow> sorted;
    sorted.reserve(rows_.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        newRowOf[static_cast<std::size_t>(order[k])] = static_cast<int>(k);
        sorted.push_back(std::move(rows_[static_cast<std::size_t>(order[k])]));
    }
    rows_ = std::move(sorted);
    // Fetched after layoutAboutToBeChanged, because views and selection models may create
    // persistent indexes while handling that signal.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from)
        to << index(newRowOf[static_cast<std::size_t>(i.row())], i.column());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int DeviceListModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children; a valid parent must report none, or a tree view would find the whole
    // list again under each row.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DeviceListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const DeviceRow* r = row(index.row());
    if (!r)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColIP: return r->module.ip;
        case ColName: return r->name;
        case ColMac: return r->module.macText();
        case ColVersion: return QString::number(r->module.version);
        case ColFlag: return QString::number(r->module.kind);
        case ColIpIndex: return r->module.route.local;
        default: return {};
        }
    case Qt::ToolTipRole: {
        const int k = r->module.kind;
        const OwnText kind = k == KindXB ? OwnText::RowKindXB
                             : k == KindXC ? OwnText::RowKindXC
                             : k == KindXA ? OwnText::RowKindXA
                                           : OwnText::RowKindNone;
        // Old firmware: which versions are configured and what makes this one configurable.
        QString tip = k == KindNone ? windowText(WindowText::RowUnsupported).arg(r->module.version).arg(udp::MinSupportedVersion)
                                    : ownText(kind);
        if (r->module.reachedByUnicast())
            tip += '\n' + RouteTip(r->module);
        else if (r->outsideNetworks)
            tip += '\n' + ownText(OwnText::RowOutsideNetworks);
        if (const int n = shared_.modulesAt(r->module); n > 1)
            tip += '\n' + assignText(AssignText::SharedAddressTip).arg(n).arg(r->module.answerAddress());
        if (shared_.sharesMac(r->module)) {
            QStringList addresses;
            for (const DeviceRow& other : rows_)
                if (other.module.mac == r->module.mac && !addresses.contains(other.module.answerAddress()))
                    addresses << other.module.answerAddress();
            tip += '\n' + assignText(AssignText::SharedMacTip).arg(r->module.macText(), addresses.join(", "));
        }
        if (keepsFactoryLogin(r->module.mac))
            tip += '\n' + assignText(AssignText::FactoryLoginTip);
        if (!r->module.pendingAddress().isEmpty() && !r->missing)
            tip += '\n' + rangeText(RangeText::RowNotInEffect).arg(r->module.ip, r->module.sender);
        if (r->missing)
            tip = rangeText(RangeText::RowMissingSince).arg(r->missingSince.toString(QStringLiteral("HH:mm"))) + '\n' + tip;
        else if (r->fresh)
            tip = rangeText(RangeText::RowNew) + '\n' + tip;
        return tip;
    }
    case Qt::ForegroundRole:
        // A module the program cannot configure, or one that no longer answers, is listed, greyed.
        if (r->module.kind == KindNone || r->missing)
            return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::DecorationRole:
        if (index.column() == ColIP && r->missing)
            return QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton);
        // Modules the network cannot tell apart are marked first: nothing reaches them alone.
        if (index.column() == ColIP && (shared_.sharesAddress(r->module) || shared_.sharesMac(r->module)))
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
        if (index.column() == ColIP && r->module.reachedByUnicast())
            return RouteIcon();
        if (index.column() == ColIP && r->outsideNetworks)
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        if (index.column() == ColName && keepsFactoryLogin(r->module.mac))
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
        if (index.column() == ColName && (r->fresh || !r->module.pendingAddress().isEmpty()))
            return QApplication::style()->standardIcon(r->fresh ? QStyle::SP_FileDialogNewFolder : QStyle::SP_BrowserReload);
        return {};
    default:
        return {};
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
