// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchResultsModel.h"

#include "ItemLine.h"

#include "BatchSource.h"
#include "FleetTexts.h"
#include "OwnTexts.h"
#include "WindowTexts.h"
#include "Unit_AppLang.h"

#include <QBrush>
#include <QColor>
#include <QTimer>

namespace p7 {

namespace {

// A row whose history line was refused: its outcome in the red of the log's failures.
const QColor HistoryRefusedColour(255, 0, 0);

}  // namespace

QString BatchOutcomeText(const BatchSource& source, int index)
{
    const BatchItem& item = source.items()[std::size_t(index)];
    const bool chinese = CurrentUiLanguage() == UiLanguage::Chinese;
    // A line the change history refused is said beside what the module did: a failure of this
    // computer's, not the module's.
    const QString refused =
        item.historyError.isEmpty() ? QString() : fleetText(FleetText::LocalHistory, chinese).arg(item.historyError);
    return ItemOutcomeWords(source, index, chinese, refused);
}

BatchResultsModel::BatchResultsModel(const BatchSource& source, QStringList names, QObject* parent)
    : QAbstractTableModel(parent), source_(source), names_(std::move(names)), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    timer_->setInterval(FlushMs);
    connect(timer_, &QTimer::timeout, this, &BatchResultsModel::flush);
    connect(&source_, &BatchSource::itemFinished, this, &BatchResultsModel::onItemFinished);
    // A transfer's progress and a version found after, gathered as ends are.
    connect(&source_, &BatchSource::itemChanged, this, &BatchResultsModel::onItemFinished);
    // The last ends are shown at once, not a flush later.
    connect(&source_, &BatchSource::finished, this, &BatchResultsModel::flush);
    // Items that ended before the window opened.
    shownFinished_ = source_.finishedCount();
}

int BatchResultsModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(source_.items().size());
}

int BatchResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString BatchResultsModel::cellText(int row, int column) const
{
    const BatchItem& item = source_.items()[std::size_t(row)];
    switch (column) {
    case AddressColumn: return item.target.ip;
    case NameColumn: {
        // The name the module has now: fed back as an address plan, the CSV renames nothing.
        const QString after = source_.itemName(row);
        return !after.isEmpty() ? after : row < names_.size() ? names_[row] : QString();
    }
    case MacColumn: return item.target.macText();
    case VersionColumn: return item.target.version > 0 ? QString::number(item.target.version) : QString();
    case ProgressColumn: {
        const int percent = source_.itemPercent(row);
        return percent < 0 ? QString() : QStringLiteral("%1%").arg(percent);
    }
    case VersionAfterColumn: {
        if (item.outcome != BatchOutcome::Done)
            return {};
        const int version = source_.itemVersionAfter(row);
        return version > 0 ? QString::number(version)
                           : windowText(version < 0 ? WindowText::ResultsVersionNotFound : WindowText::ResultsVersionSearching);
    }
    case OutcomeColumn: return BatchOutcomeText(source_, row);
    }
    return {};
}

bool BatchResultsModel::hasColumn(int column) const
{
    if (column == ProgressColumn || column == VersionAfterColumn)
        return source_.upgradesFirmware();
    return column >= 0 && column < ColumnCount;
}

QVariant BatchResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole) {
        QString text = cellText(index.row(), index.column());
        // A path has no space to wrap at: it may break after each separator (shown only; a copy
        // or CSV gets the text as it is).
        if (index.column() == OutcomeColumn) {
            text.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
            text.replace(QLatin1Char('\\'), QStringLiteral("\\\u200B"));
        }
        return text;
    }
    if (role == Qt::ForegroundRole && index.column() == OutcomeColumn &&
        !source_.items()[std::size_t(index.row())].historyError.isEmpty())
        return QBrush(HistoryRefusedColour);
    // Rich text, so that a long outcome wraps in its tooltip rather than being cut at the screen's edge.
    if (role == Qt::ToolTipRole) {
        const QString text = cellText(index.row(), index.column());
        return text.isEmpty() ? QVariant() : QVariant(QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()));
    }
    return {};
}

QVariant BatchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case AddressColumn: return ownText(OwnText::ResultsColumnAddress);
    case NameColumn: return ownText(OwnText::ResultsColumnName);
    case MacColumn: return ownText(OwnText::ResultsColumnMac);
    case VersionColumn:
        return windowText(versionBefore_ ? WindowText::ResultsColumnVersionBefore : WindowText::ResultsColumnVersion);
    case ProgressColumn: return windowText(WindowText::ResultsColumnProgress);
    case VersionAfterColumn: return windowText(WindowText::ResultsColumnVersionAfter);
    case OutcomeColumn: return ownText(OwnText::ResultsColumnOutcome);
    }
    return {};
}

// Walks the items in order, so the rows come out ascending. A cancelled skip counts, as it never
// got its turn; other skips, and items still waiting, are left out.
QList<int> BatchResultsModel::failedRows() const
{
    QList<int> rows;
    const auto& items = source_.items();
    for (int i = 0; i < int(items.size()); ++i) {
        const BatchItem& item = items[std::size_t(i)];
        const bool failed = item.outcome == BatchOutcome::LoginRejected || item.outcome == BatchOutcome::ModuleError ||
                            item.outcome == BatchOutcome::NoAnswer || item.outcome == BatchOutcome::OtherAddress ||
                            item.outcome == BatchOutcome::Unsure ||
                            (item.outcome == BatchOutcome::Skipped && item.skip == SkipReason::Cancelled);
        if (failed)
            rows.append(i);
    }
    return rows;
}

void BatchResultsModel::onItemFinished(int index)
{
    // -1 stands for nothing gathered. Ends at rows 7, 3 and 12 give the range 3 to 12, so
    // unchanged rows between them are announced too.
    firstDirty_ = firstDirty_ < 0 ? index : std::min(firstDirty_, index);
    lastDirty_ = std::max(lastDirty_, index);
    // A running timer is not restarted, otherwise a steady stream of ends would keep pushing the
    // flush back.
    if (!timer_->isActive())
        timer_->start();
}

void BatchResultsModel::flush()
{
    // A flush may come from the source's end or a direct call while the timer still runs; stopping
    // it avoids a second, empty flush.
    timer_->stop();
    if (firstDirty_ >= 0)
        // The whole row: an operation may say where its module is now (an address given).
        emit dataChanged(index(firstDirty_, 0), index(lastDirty_, OutcomeColumn));
    firstDirty_ = lastDirty_ = -1;
    shownFinished_ = source_.finishedCount();
    emit flushed(shownFinished_);
}

void BatchResultsModel::retranslate()
{
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    // Without rows the last index would be row -1, which is no valid cell.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

}  // namespace p7
