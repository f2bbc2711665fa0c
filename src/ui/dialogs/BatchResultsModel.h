// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of a results window: one per module of a many-module operation, read from the
// operation's own items. Ends of items are gathered and told to the view once per flush, so a
// thousand verdicts arriving within seconds repaint the table a few times, not a thousand.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

class QTimer;

namespace p7 {

class BatchSource;
struct BatchItem;

class BatchResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The progress and version-after columns are shown for an operation that upgrades firmware.
    enum Column {
        AddressColumn,
        NameColumn,
        MacColumn,
        VersionColumn,
        ProgressColumn,
        VersionAfterColumn,
        OutcomeColumn,
        ColumnCount
    };
    // How long ends of items are gathered before the view hears of them.
    static constexpr int FlushMs = 50;

    // names: the modules' names as the device list shows them, in the order of the items (may be
    // shorter).
    BatchResultsModel(const BatchSource& source, QStringList names, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The cell's text in the current language.
    QString cellText(int row, int column) const;
    // Whether the operation has this column (the view hides the others, the CSV leaves them out).
    bool hasColumn(int column) const;
    // Rows whose module did not end done and may end otherwise when asked again.
    QList<int> failedRows() const;
    // Finished items the view has been told of.
    int shownFinished() const { return shownFinished_; }
    // Tells the view every change gathered so far.
    void flush();
    // Every text again, in the current language.
    void retranslate();
    // The version column is the firmware the modules ran before (an upgrade), not just their version.
    void setVersionBefore(bool before) { versionBefore_ = before; }

signals:
    // After a flush: the view has been told of `finished` ended items.
    void flushed(int finished);

private:
    void onItemFinished(int index);

    const BatchSource& source_;
    QStringList names_;
    QTimer* timer_;
    int firstDirty_ = -1;
    int lastDirty_ = -1;
    int shownFinished_ = 0;
    bool versionBefore_ = false;
};

// The outcome's words for a row: "done", or "skipped: " and the reason.
QString BatchOutcomeText(const BatchSource& source, int index);

}  // namespace p7
