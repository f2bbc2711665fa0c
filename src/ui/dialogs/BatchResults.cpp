// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchResults.h"

#include "BatchResultsModel.h"
#include "DialogSupport.h"
#include "FileWriter.h"
#include "FileFolders.h"
#include "OwnTexts.h"
#include "TableText.h"

#include <QEvent>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace p7 {

BatchResultsWindow::BatchResultsWindow(BatchSource& source, QStringList names, const ResultsCommand& command,
                                       QWidget* parent)
    : QDialog(parent), source_(source), model_(new BatchResultsModel(source, std::move(names), this)), command_(command)
{
    setObjectName(QStringLiteral("frm_BatchResults"));
    resize(720, 420);  // the outcome column has room for a sentence; a longer one wraps

    lbl_Command = new QLabel(this);
    lbl_Command->setObjectName(QStringLiteral("lbl_Command"));
    lbl_Command->setTextFormat(Qt::PlainText);
    lbl_Progress = new QLabel(this);
    lbl_Progress->setObjectName(QStringLiteral("lbl_Progress"));
    lbl_Progress->setTextFormat(Qt::PlainText);
    tbl_Results = new QTableView(this);
    tbl_Results->setObjectName(QStringLiteral("tbl_Results"));
    tbl_Results->setModel(model_);
    tbl_Results->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbl_Results->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tbl_Results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A long outcome (a new address, a path) wraps in its row rather than being cut.
    tbl_Results->setWordWrap(true);
    // Row heights set by the window, only for the rows that change: a thousand rows are never
    // measured by the view.
    tbl_Results->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tbl_Results->verticalHeader()->setDefaultSectionSize(tbl_Results->fontMetrics().height() + 6);
    tbl_Results->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    tbl_Results->horizontalHeader()->setStretchLastSection(true);
    tbl_Results->setColumnWidth(BatchResultsModel::AddressColumn, 110);
    tbl_Results->setColumnWidth(BatchResultsModel::NameColumn, 120);
    tbl_Results->setColumnWidth(BatchResultsModel::MacColumn, 130);
    tbl_Results->setColumnWidth(BatchResultsModel::VersionColumn, 90);
    tbl_Results->setColumnWidth(BatchResultsModel::ProgressColumn, 70);
    tbl_Results->setColumnWidth(BatchResultsModel::VersionAfterColumn, 100);
    for (int c = 0; c < BatchResultsModel::ColumnCount; ++c)
        tbl_Results->setColumnHidden(c, !model_->hasColumn(c));
    // An upgrade's two more columns leave the outcome the room it has in the others.
    if (source_.upgradesFirmware())
        resize(890, 420);
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) { fitRows(from.row(), to.row()); });
    connect(tbl_Results->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section == BatchResultsModel::OutcomeColumn)
            fitRows(0, model_->rowCount() - 1);
    });
    lbl_Status = new QLabel(this);
    lbl_Status->setObjectName(QStringLiteral("lbl_Status"));
    lbl_Status->setTextFormat(Qt::PlainText);
    lbl_Status->setWordWrap(true);

    btn_Cancel = MakeButton(this, "btn_Cancel");
    btn_Copy = MakeButton(this, "btn_Copy");
    btn_SaveCsv = MakeButton(this, "btn_SaveCsv");
    btn_RetryFailed = MakeButton(this, "btn_RetryFailed");
    btn_Close = MakeButton(this, "btn_Close");

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btn_Cancel, btn_Copy, btn_SaveCsv, btn_RetryFailed})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btn_Close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbl_Command);
    layout->addWidget(lbl_Progress);
    layout->addWidget(tbl_Results, 1);
    layout->addWidget(lbl_Status);
    layout->addLayout(buttons);

    connect(btn_Cancel, &QPushButton::clicked, this, &BatchResultsWindow::cancelRemaining);
    connect(btn_Copy, &QPushButton::clicked, this, &BatchResultsWindow::copyTable);
    connect(btn_SaveCsv, &QPushButton::clicked, this, &BatchResultsWindow::chooseCsvFile);
    connect(btn_RetryFailed, &QPushButton::clicked, this, &BatchResultsWindow::retryFailed);
    connect(btn_Close, &QPushButton::clicked, this, &QDialog::reject);
    connect(model_, &BatchResultsModel::flushed, this, [this](int finished) {
        showProgress(finished);
        updateButtons();
    });

    applyTexts();
    updateButtons();
}

namespace {

// The same form in every language, so saved files sort and compare by text: 2025-03-04 09:05:07.
// An invalid time gives an empty string.
QString timeText(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

void BatchResultsWindow::setCommand(const ResultsCommand& command)
{
    command_ = command;
    // Title, first line and progress are all built from the command or the items, so the texts are
    // applied again as a whole.
    applyTexts();
}

// No value takes the line away again; a line about a saved file stays either way.
void BatchResultsWindow::setClosingLine(std::optional<WindowText> line)
{
    closingLine_ = line;
    showStatus();
}

QString BatchResultsWindow::commandText() const
{
    const QString what = windowText(command_.what);
    // Only some command texts take an argument, and arg() on a text without a placeholder would
    // log a warning. Trimming removes the space that an empty argument leaves at the end.
    return what.contains(QLatin1String("%1")) ? what.arg(command_.argument).trimmed() : what;
}

void BatchResultsWindow::applyTexts()
{
    // The title names the command and its start, so that two results windows are told apart.
    const QString command = commandText();
    const QString title = windowText(WindowText::ResultsTitleOf).arg(command, timeText(command_.started));
    // A retry's title carries the start of the batch it repeats, read from retryOf, while the
    // first line in the window gives the start of the retry itself.
    setWindowTitle(command_.retryOf ? windowText(WindowText::ResultsRetryOf)
                                          .arg(windowText(WindowText::ResultsTitleOf).arg(command, timeText(*command_.retryOf)))
                                    : title);
    lbl_Command->setText(windowText(WindowText::ResultsFirstLine)
                             .arg(command, timeText(command_.started))
                             .arg(source_.items().size()));
    lbl_Command->setAccessibleName(lbl_Command->text());
    // Uses the model's own count, so the line agrees with the rows the table shows at this moment.
    showProgress(model_->shownFinished());
    const std::pair<QPushButton*, OwnText> texts[] = {
        {btn_Cancel, OwnText::ResultsCancel},       {btn_Copy, OwnText::ResultsCopy},
        {btn_SaveCsv, OwnText::ResultsSaveCsv},     {btn_RetryFailed, OwnText::ResultsRetryFailed},
        {btn_Close, OwnText::ResultsClose},
    };
    for (const auto& [button, text] : texts) {
        button->setText(ownText(text));
        button->setAccessibleName(ownText(text));
    }
    tbl_Results->setAccessibleName(ownText(OwnText::ResultsTableName));
    showStatus();
    // The save dialog does not exist until the first save; one that does is kept, so its filter
    // has to follow the language.
    if (dlg_SaveCsv)
        dlg_SaveCsv->setNameFilter(ownText(OwnText::ResultsCsvFilter));
    model_->retranslate();
}

void BatchResultsWindow::showProgress(int finished)
{
    const int all = int(source_.items().size());
    int cancelled = 0;
    int notSent = 0;
    // The two counts differ: an item can be skipped for reasons other than Cancel. With 100 items,
    // 35 of them skipped and 30 of those cancelled, the line gives 65 as sent and 30 as cancelled.
    for (const BatchItem& item : source_.items()) {
        cancelled += item.skip == SkipReason::Cancelled ? 1 : 0;
        notSent += item.outcome == BatchOutcome::Skipped ? 1 : 0;
    }
    // After Cancel: what went out and what never did, not just how many have ended.
    if (cancelled_ || cancelled > 0)
        lbl_Progress->setText(windowText(WindowText::ResultsProgressCancelled)
                                  .arg(finished)
                                  .arg(all)
                                  .arg(all - notSent)
                                  .arg(cancelled));
    else
        lbl_Progress->setText(ownText(OwnText::ResultsProgress).arg(finished).arg(all));
    lbl_Progress->setAccessibleName(lbl_Progress->text());
}

void BatchResultsWindow::showStatus()
{
    // The closing line and the outcome of the last save are independent, so either, both or
    // neither may show, always in this order.
    QStringList lines;
    if (closingLine_)
        lines << windowText(*closingLine_).trimmed();
    if (!statusFile_.isEmpty())
        lines << (statusError_.isEmpty() ? ownText(OwnText::ResultsSaved) + statusFile_
                                         : ownText(OwnText::ResultsNotSaved).arg(statusFile_, statusError_));
    lbl_Status->setText(lines.join(QLatin1Char('\n')));
    lbl_Status->setAccessibleName(lbl_Status->text());
}

void BatchResultsWindow::fitRows(int first, int last)
{
    // As the view's item text is laid out: its margins inside the cell, wrapped at its width.
    const int margin = 2 * (tbl_Results->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tbl_Results) + 1);
    const int width = tbl_Results->columnWidth(BatchResultsModel::OutcomeColumn) - margin;
    const int single = tbl_Results->verticalHeader()->defaultSectionSize();
    const QFontMetrics fm(tbl_Results->font());
    for (int r = std::max(first, 0); r <= last && r < model_->rowCount(); ++r) {
        const QString text = model_->index(r, BatchResultsModel::OutcomeColumn).data().toString();
        const int height = width > 0 ? fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height() + 6 : single;
        const int wanted = std::max(single, height);
        if (tbl_Results->rowHeight(r) != wanted)
            tbl_Results->verticalHeader()->resizeSection(r, wanted);
    }
}

void BatchResultsWindow::updateButtons()
{
    // Cancel and Retry exclude each other: one needs a running batch, the other a finished one
    // with failed rows. Cancel can be used once.
    const bool over = source_.isFinished();
    btn_Cancel->setEnabled(!over && !cancelled_);
    btn_RetryFailed->setEnabled(over && !model_->failedRows().isEmpty());
}

void BatchResultsWindow::cancelRemaining()
{
    // Set before cancel() is called, so an update that comes from within that call already finds
    // the batch cancelled and leaves the button off.
    cancelled_ = true;
    btn_Cancel->setEnabled(false);
    source_.cancel();
}

QString BatchResultsWindow::rowsText(QString (*line)(const QStringList&), bool withCommand) const
{
    // A saved file says which command the rows are the results of and when it started.
    const QString command = commandText();
    const QString started = timeText(command_.started);
    QStringList cells;
    if (withCommand)
        cells << windowText(WindowText::ResultsCsvCommand) << windowText(WindowText::ResultsCsvStarted);
    for (int c = 0; c < BatchResultsModel::ColumnCount; ++c)
        if (model_->hasColumn(c))
            cells << model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QString out = line(cells);
    for (int r = 0; r < model_->rowCount(); ++r) {
        cells.clear();
        if (withCommand)
            cells << command << started;
        for (int c = 0; c < BatchResultsModel::ColumnCount; ++c)
            if (model_->hasColumn(c))
                cells << model_->cellText(r, c);
        out += line(cells);
    }
    return out;
}

QString BatchResultsWindow::tableText() const
{
    // No command columns here: what is pasted has the same columns as the table on screen.
    return rowsText(&TabLine, false);
}

QString BatchResultsWindow::csvText() const
{
    return rowsText(&CsvLine, true);
}

void BatchResultsWindow::copyTable()
{
    // Takes the whole table, whatever rows are selected.
    QGuiApplication::clipboard()->setText(tableText());
}

void BatchResultsWindow::chooseCsvFile()
{
    // Built on first use and kept, so saveCsv is connected once and runs once for each chosen
    // file.
    if (!dlg_SaveCsv) {
        dlg_SaveCsv = new QFileDialog(this);
        dlg_SaveCsv->setObjectName(QStringLiteral("dlg_SaveCsv"));
        dlg_SaveCsv->setAcceptMode(QFileDialog::AcceptSave);
        dlg_SaveCsv->setFileMode(QFileDialog::AnyFile);
        // A name typed without an ending gets one: "results" is saved as "results.csv".
        dlg_SaveCsv->setDefaultSuffix(QStringLiteral("csv"));
        dlg_SaveCsv->setNameFilter(ownText(OwnText::ResultsCsvFilter));
        connect(dlg_SaveCsv, &QFileDialog::fileSelected, this, &BatchResultsWindow::saveCsv);
        // Only a new dialog is given the folder; when opened again it stays where the user left
        // it.
        dlg_SaveCsv->setDirectory(FileDialogFolder());
    }
    dlg_SaveCsv->open();
}

bool BatchResultsWindow::saveCsv(const QString& path)
{
    // The result holds a reason when writing failed and is empty on success, hence the negation on
    // return.
    const auto why = WriteWholeFile(path, CsvFileBytes(csvText()));
    statusFile_ = path;
    statusError_ = why.value_or(QString());
    // A folder is remembered only after a successful save, so a path that failed is not offered
    // next time.
    if (!why)
        RememberFolderOf(path);
    showStatus();
    return !why;
}

void BatchResultsWindow::retryFailed()
{
    // Taken once, so that the selection, the targets and the login check below all work on the
    // same rows.
    const QList<int> rows = model_->failedRows();
    QItemSelection selection;
    std::vector<Module> targets;
    for (int r : rows) {
        selection.select(model_->index(r, 0), model_->index(r, BatchResultsModel::ColumnCount - 1));
        // The row number serves as the item's index, which holds only while the model keeps the
        // source's order.
        targets.push_back(source_.items()[std::size_t(r)].target);
    }
    // Replaces the user's selection, so that the marked rows are just those about to be retried.
    tbl_Results->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rows.isEmpty())
        tbl_Results->scrollTo(model_->index(rows.front(), 0));
    if (targets.empty())
        return;
    std::vector<Module> rejected;
    // Only modules that refused the login need new credentials, so they alone are passed to the
    // question; the retry itself still covers all failed modules.
    for (int r : rows)
        if (source_.items()[std::size_t(r)].outcome == BatchOutcome::LoginRejected)
            rejected.push_back(source_.items()[std::size_t(r)].target);
    // Without a refused login, or with no asker set, the request goes out at once.
    if (rejected.empty() || !loginAsker_) {
        emit retryRequested(targets);
        return;
    }
    // The asker may call back after the window has closed, so the callback holds a guarded pointer
    // and its own copy of the targets. If it is not called, no retry is requested.
    QPointer<BatchResultsWindow> self(this);
    loginAsker_(rejected, [self, targets] {
        if (self)
            emit self->retryRequested(targets);
    });
}

BatchResultsWindow* OpenResults(const ResultsOpening& opening)
{
    ResultsCommand command = opening.command;
    if (opening.retried)
        command.retryOf = opening.retried->command().retryOf.value_or(opening.retried->command().started);
    auto* window = new BatchResultsWindow(opening.source, opening.names, command, opening.parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (opening.loginAsker)
        window->setLoginAsker(opening.loginAsker);
    opening.source.setParent(window);
    window->show();
    if (opening.retried)
        window->move(opening.retried->pos() + QPoint(32, 32));
    return window;
}

bool BatchResultsWindow::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return handled;
}

}  // namespace p7
