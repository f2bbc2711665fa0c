// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of the change history window: the history's entries, newest first, filtered by MAC.
#pragma once

#include "ChangeHistory.h"

#include <QAbstractTableModel>
#include <QList>

namespace p7 {

class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TimeColumn, UserColumn, HostColumn, ProgramColumn, MacColumn, AddressColumn, OperationColumn,
                  ChangesColumn, OutcomeColumn, ColumnCount };

    explicit HistoryModel(QObject* parent = nullptr);

    // The entries as read, oldest first (as the file holds them).
    void setEntries(QList<HistoryEntry> entries);
    // Only the entries whose MAC holds these hex digits, whatever separators are typed; all when
    // it has none.
    void setMacFilter(const QString& text);
    int totalCount() const { return int(entries_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The cell's text in the current language.
    QString cellText(int row, int column) const;
    const HistoryEntry& entryAt(int row) const { return entries_[shown_[row]]; }
    // Every text again, in the current language.
    void retranslate();

private:
    void refilter();

    QList<HistoryEntry> entries_;
    QList<int> shown_;  // indexes into entries_, newest first
    QString filter_;    // upper-case hex digits
};

}  // namespace p7
