// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of the device list: one per search answer, duplicates kept. Answers are queued and
// inserted in batches (one insert per short timer tick), so tens of thousands of modules
// answering one search cost the view a handful of inserts, not one each.
//
// Order: arrival order until a column is chosen (sort(), the header's click); then the rows are
// kept in that column's order in the model itself, and each batch is merged into its sorted
// places with one insert and one layout change, so the order holds while answers still arrive.
// Row numbers of the model are row numbers of the view. After a Search Device, modules found by
// an earlier one of this session that no longer answer are listed again as missing rows.
#pragma once

#include "Ipv4.h"
#include "Module.h"
#include "SharedAnswers.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <vector>

namespace p7 {

// A row: the module as the search found it, and what the list keeps to show and sort it.
struct DeviceRow {
    Module module;
    QString name;  // the module's name, decoded from GBK
    // Filled in by the model when the row is inserted: the sort keys, the arrival number and
    // whether the address is on none of the PC's networks.
    std::uint32_t ipKey = 0;
    std::uint64_t macKey = 0;
    std::uint64_t arrival = 0;
    bool outsideNetworks = false;
    // Marks of the last Search Device against the earlier ones of this session: a module found
    // before that no longer answers (kept as a row, greyed, never selected: nothing is read from
    // or sent to it) and one not found before.
    bool missing = false;
    QDateTime missingSince{};
    bool fresh = false;

    static DeviceRow of(const Module& module) { return {module, module.nameText()}; }
};

class DeviceListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColIP, ColName, ColMac, ColVersion, ColFlag, ColIpIndex, ColumnCount };
    // Replies have stopped for this long: the search is taken as answered.
    static constexpr int SearchQuietMs = 1000;

    explicit DeviceListModel(QObject* parent = nullptr);

    void appendRow(DeviceRow row);
    // Inserts the queued rows now.
    void flush();
    void clearRows();
    // A new search: the rows go, and once answers have stopped for SearchQuietMs (counted from
    // now, restarted by each answer) searchSettled reports how many rows there are.
    void beginSearch();
    // While held (an address search still sends its requests), the search is not taken as
    // answered; released, the quiet time is counted from the last answer again.
    void setSettleHeld(bool held);
    // A search that adds to the list (Search addresses…): the rows stay, settled as after
    // beginSearch (counting them all), and until the next beginSearch or clearRows an answer
    // from a module listed already as it answers now (MAC, address and binding) is not listed
    // again.
    void beginSearchBeside();
    bool addingBeside() const { return beside_; }

    // The PC's networks; rows inserted from now on are marked when on none of them.
    void setLocalNetworks(std::vector<Ipv4Subnet> networks);

    // Rows in the model (queued ones not counted) and all of them, in the view's order.
    const std::vector<DeviceRow>& rows() const { return rows_; }
    const DeviceRow* row(int index) const;
    int queuedCount() const { return static_cast<int>(queued_.size()); }
    // Rows of modules found before that no longer answer, and of new ones (after the last search).
    int missingCount() const;
    int freshCount() const;

    // Captions of the four visible columns; the hidden ones keep "Flag" and "IpIndex" (the
    // kind, and the PC address of the binding the module answered on). Called
    // when the language changes, so a list sorted by name is collated again.
    void setCaptions(const QStringList& captions);

    // Rows that share their address or MAC with another (every row inserted so far).
    const SharedAnswers& shared() const { return shared_; }
    // What a read showed of the module's stored login: marked while it keeps the factory one.
    void setFactoryLogin(const MacAddress& mac, bool factory);
    bool keepsFactoryLogin(const MacAddress& mac) const { return factoryLogins_.value(mac.key(), false); }

    // Sorts by column (address and version as numbers, MAC as hex, name in the UI language's
    // collation; equal keys keep arrival order); a negative column goes back to arrival order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // After each batch, with the number of rows now in the model.
    void rowsFlushed(int count);
    // After beginSearch, once answers have stopped: the number of rows.
    void searchSettled(int count);

private:
    bool before(const DeviceRow& a, const DeviceRow& b) const;
    // Rearranges rows_ so that new row k is old row order[k], keeping persistent indexes (the
    // selection, the current row) on their rows.
    void applyOrder(const std::vector<int>& order);
    void quietCheck();
    // After a Search Device has settled: the modules found before and now compared, the missing
    // ones listed again as missing rows, the new ones marked.
    void markPresence();
    // The missing rows of modules that answer again (by MAC key) go.
    void dropAnsweredMissing(const QSet<quint64>& answered);

    std::vector<DeviceRow> rows_;
    std::vector<DeviceRow> queued_;
    QStringList captions_;
    QTimer batchTimer_;
    std::vector<Ipv4Subnet> networks_;
    std::uint64_t arrivals_ = 0;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QCollator collator_;
    // The quiet second after a search: a single-shot timer that, rather than being restarted by
    // every answer (thousands of timer restarts in a burst), looks at the time of the last
    // answer when it fires and waits for the rest.
    QTimer quietTimer_;
    QElapsedTimer lastAnswer_;
    bool searching_ = false;
    SharedAnswers shared_;
    QHash<quint64, bool> factoryLogins_;  // by MAC key, from the last read of each
    bool settleHeld_ = false;
    bool beside_ = false;
    QSet<QString> listedAnswers_;  // while beside_: the answers listed or queued
    bool fullSearch_ = false;          // a Search Device not yet settled
    bool searchedBefore_ = false;      // a Search Device settled in this session
    std::vector<MacAddress> seenOrder_;      // every module found by those searches, in order
    QHash<quint64, DeviceRow> seen_;         // by MAC key: its last row that answered
    QHash<quint64, QDateTime> missingSince_; // by MAC key: the search that first missed it
};

}  // namespace p7
