// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryModel.h"

#include "HistoryTexts.h"

#include <QStringList>

namespace p7 {

namespace {

// Presents history entries as a read-only table, newest first and narrowed by a MAC filter. The
// entries stay in the order they were given, and a separate list of indexes says which are shown,
// so a row number has meaning only through that list and may name another entry after the next
// reset. New entries and a changed filter both rebuild the list inside a model reset. Cell texts
// are built at each request, so a language switch needs signals but no new data.
QString hexDigits(const QString& text)
{
    QString out;
    // Separators drop out and case is levelled: "aa:bb-0c" becomes "AABB0C". A text without hex
    // digits gives an empty result, which refilter() takes as no filter.
    for (QChar c : text)
        if (c.isDigit() || (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')))
            out += c.toUpper();
    return out;
}

QString changesText(const QList<HistoryChange>& changes)
{
    QStringList parts;
    for (const HistoryChange& c : changes) {
        const QString field = historyFieldText(c.field);
        if (c.secret)
            parts << QStringLiteral("%1: %2").arg(field, historyText(HistoryText::SecretChanged));
        else
            parts << QStringLiteral("%1: %2 → %3")
                         .arg(field, historyValueText(c.field, c.before), historyValueText(c.field, c.after));
    }
    return parts.join(QStringLiteral("; "));
}

}  // namespace

HistoryModel::HistoryModel(QObject* parent) : QAbstractTableModel(parent) {}

void HistoryModel::setEntries(QList<HistoryEntry> entries)
{
    beginResetModel();
    entries_ = std::move(entries);
    refilter();
    endResetModel();
}

void HistoryModel::setMacFilter(const QString& text)
{
    const QString digits = hexDigits(text);
    // Typing a mere separator changes no digits; returning here spares the view a reset, which
    // would drop its selection.
    if (digits == filter_)
        return;
    beginResetModel();
    filter_ = digits;
    refilter();
    endResetModel();
}

void HistoryModel::refilter()
{
    shown_.clear();
    // Walking backwards puts the newest first: if entries 0 and 2 of three match, shown_ becomes
    // {2, 0}. An empty list starts at -1 and skips the loop.
    for (int i = int(entries_.size()) - 1; i >= 0; --i)
        if (filter_.isEmpty() || hexDigits(entries_[i].mac).contains(filter_))
            shown_.append(i);
}

int HistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown_.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString HistoryModel::cellText(int row, int column) const
{
    const HistoryEntry& e = entryAt(row);
    switch (column) {
    case TimeColumn: return e.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case UserColumn: return e.user;
    case HostColumn: return e.host;
    case ProgramColumn: return e.frontEnd;
    case MacColumn: return e.mac;
    case AddressColumn: return e.address;
    case OperationColumn: return historyKeyText(e.operation);
    case ChangesColumn: return changesText(e.changes);
    case OutcomeColumn:
        return e.detail.isEmpty() ? historyKeyText(e.outcome) : historyKeyText(e.outcome) + QStringLiteral(": ") + e.detail;
    default: return {};
    }
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return cellText(index.row(), index.column());
    return {};
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The order must follow the Column enum, since the section number is the index.
    static const HistoryText Columns[ColumnCount] = {
        HistoryText::ColumnTime,      HistoryText::ColumnUser,    HistoryText::ColumnHost,
        HistoryText::ColumnProgram,   HistoryText::ColumnMac,     HistoryText::ColumnAddress,
        HistoryText::ColumnOperation, HistoryText::ColumnChanges, HistoryText::ColumnOutcome,
    };
    return section >= 0 && section < ColumnCount ? historyText(Columns[section]) : QVariant();
}

void HistoryModel::retranslate()
{
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    // Without rows there is no valid bottom-right index to report.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

}  // namespace p7
