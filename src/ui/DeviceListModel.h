// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of the device list: one per search answer, in arrival order, duplicates kept. Answers
// are queued and inserted in batches (one insert per short timer tick), so tens of thousands of
// modules answering one search cost the view a handful of inserts, not one each.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <vector>

namespace p7 {

struct DeviceRow {
    QString ip;
    QString name;     // as the module sent it, decoded from GBK
    QString mac;      // "00 1A 2B 3C 4D 5E"
    QString version;  // decimal
    int kind = 0;     // DevKind
    int ipIndex = 0;  // binding of the UDP service it answered on
};

class DeviceListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColIP, ColName, ColMac, ColVersion, ColFlag, ColIpIndex, ColumnCount };

    explicit DeviceListModel(QObject* parent = nullptr);

    void appendRow(DeviceRow row);
    // Inserts the queued rows now.
    void flush();
    void clearRows();

    // Rows in the model (queued ones not counted) and all of them.
    const std::vector<DeviceRow>& rows() const { return rows_; }
    const DeviceRow* row(int index) const;
    int queuedCount() const { return static_cast<int>(queued_.size()); }

    // Captions of the four visible columns; the hidden ones keep "Flag" and "IpIndex".
    void setCaptions(const QStringList& captions);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // After each batch, with the number of rows now in the model.
    void rowsFlushed(int count);

private:
    std::vector<DeviceRow> rows_;
    std::vector<DeviceRow> queued_;
    QStringList captions_;
    QTimer batchTimer_;
};

}  // namespace p7
