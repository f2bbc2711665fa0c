// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryWindow.h"

#include "DialogSupport.h"
#include "HistoryModel.h"
#include "HistoryTexts.h"

#include "ChangeHistory.h"
#include "FileWriter.h"
#include "HistoryRestore.h"
#include "TableText.h"

#include <QEvent>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace p7 {

HistoryWindow::HistoryWindow(QString path, QWidget* parent)
    : QDialog(parent), path_(std::move(path)), model_(new HistoryModel(this))
{
    setObjectName(QStringLiteral("frm_History"));
    resize(900, 460);

    lbl_HistoryMac = new QLabel(this);
    lbl_HistoryMac->setObjectName(QStringLiteral("lbl_HistoryMac"));
    edt_HistoryMac = new QLineEdit(this);
    edt_HistoryMac->setObjectName(QStringLiteral("edt_HistoryMac"));
    edt_HistoryMac->setClearButtonEnabled(true);
    lbl_HistoryMac->setBuddy(edt_HistoryMac);
    tbl_History = new QTableView(this);
    tbl_History->setObjectName(QStringLiteral("tbl_History"));
    tbl_History->setModel(model_);
    tbl_History->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbl_History->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbl_History->setWordWrap(false);
    tbl_History->verticalHeader()->setVisible(false);
    tbl_History->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tbl_History->verticalHeader()->setDefaultSectionSize(tbl_History->fontMetrics().height() + 6);
    tbl_History->horizontalHeader()->setStretchLastSection(true);
    const int widths[HistoryModel::ColumnCount] = {130, 60, 80, 65, 125, 95, 110, 220, 90};
    for (int c = 0; c < HistoryModel::ColumnCount; ++c)
        tbl_History->setColumnWidth(c, widths[c]);
    lbl_HistoryStatus = new QLabel(this);
    lbl_HistoryStatus->setObjectName(QStringLiteral("lbl_HistoryStatus"));
    lbl_HistoryStatus->setTextFormat(Qt::PlainText);
    lbl_HistoryStatus->setWordWrap(true);

    btn_HistoryReload = MakeButton(this, "btn_HistoryReload");
    btn_HistoryCopy = MakeButton(this, "btn_HistoryCopy");
    btn_HistorySaveCsv = MakeButton(this, "btn_HistorySaveCsv");
    btn_HistoryClose = MakeButton(this, "btn_HistoryClose");
    btn_HistoryRestore = MakeButton(this, "btn_HistoryRestore");
    tbl_History->setSelectionMode(QAbstractItemView::SingleSelection);
    tbl_History->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* filter = new QHBoxLayout;
    filter->addWidget(lbl_HistoryMac);
    filter->addWidget(edt_HistoryMac, 1);
    filter->addWidget(btn_HistoryReload);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btn_HistoryCopy);
    buttons->addWidget(btn_HistorySaveCsv);
    buttons->addWidget(btn_HistoryRestore);
    buttons->addStretch(1);
    buttons->addWidget(btn_HistoryClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(tbl_History, 1);
    layout->addWidget(lbl_HistoryStatus);
    layout->addLayout(buttons);

    connect(edt_HistoryMac, &QLineEdit::textChanged, this, &HistoryWindow::setMacFilter);
    connect(btn_HistoryReload, &QPushButton::clicked, this, &HistoryWindow::reload);
    connect(btn_HistoryCopy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(tableText()); });
    connect(btn_HistorySaveCsv, &QPushButton::clicked, this, &HistoryWindow::chooseCsvFile);
    connect(btn_HistoryClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_HistoryRestore, &QPushButton::clicked, this, [this] {
        if (const auto entry = restorableSelection())
            emit restoreRequested(*entry);
    });
    connect(tbl_History->selectionModel(), &QItemSelectionModel::selectionChanged, this, &HistoryWindow::updateRestore);
    connect(model_, &QAbstractItemModel::modelReset, this, &HistoryWindow::updateRestore);
    connect(tbl_History, &QWidget::customContextMenuRequested, this, &HistoryWindow::showRowMenu);

    applyTexts();
    reload();
}

void HistoryWindow::reload()
{
    // An empty path means there is no file to read, so the table is emptied without touching the
    // disk.
    if (path_.isEmpty()) {
        model_->setEntries({});
    } else {
        HistoryRead read = HistoryFile(path_).read();
        brokenLines_ = read.brokenLines;
        readError_ = read.error;
        // The entries are moved out last, after the other results have been taken from read. The
        // model applies its current filter to them, so a typed MAC survives a reload.
        model_->setEntries(std::move(read.entries));
    }
    showStatus();
}

void HistoryWindow::setMacFilter(const QString& text)
{
    // Keeps the field in step when the filter is set from code. setText() calls this method again
    // with equal text, so the nesting ends after one level; the outer call then finds the model's
    // digits unchanged and costs no second reset.
    if (edt_HistoryMac->text() != text)
        edt_HistoryMac->setText(text);  // comes back here through textChanged
    model_->setMacFilter(text);
    showStatus();
}

void HistoryWindow::applyTexts()
{
    setWindowTitle(historyText(HistoryText::Title));
    lbl_HistoryMac->setText(historyText(HistoryText::MacLabel));
    edt_HistoryMac->setPlaceholderText(historyText(HistoryText::MacPlaceholder));
    edt_HistoryMac->setAccessibleName(historyText(HistoryText::ColumnMac));
    tbl_History->setAccessibleName(historyText(HistoryText::TableName));
    const std::pair<QPushButton*, HistoryText> texts[] = {
        {btn_HistoryReload, HistoryText::Reload},
        {btn_HistoryCopy, HistoryText::Copy},
        {btn_HistorySaveCsv, HistoryText::SaveCsv},
        {btn_HistoryClose, HistoryText::Close},
        {btn_HistoryRestore, HistoryText::RestoreBefore},
    };
    for (const auto& [button, text] : texts) {
        button->setText(historyText(text));
        button->setAccessibleName(historyText(text));
    }
    if (dlg_HistorySaveCsv)
        dlg_HistorySaveCsv->setNameFilter(historyText(HistoryText::CsvFilter));
    model_->retranslate();
    showStatus();
}

std::optional<HistoryEntry> HistoryWindow::restorableSelection() const
{
    const QModelIndexList rows = tbl_History->selectionModel()->selectedRows();
    if (rows.size() != 1 || rows.first().row() >= model_->rowCount())
        return std::nullopt;
    const HistoryEntry& e = model_->entryAt(rows.first().row());
    if (!offersRestore(e))
        return std::nullopt;
    return e;
}

void HistoryWindow::updateRestore()
{
    const bool offered = restorableSelection().has_value();
    btn_HistoryRestore->setEnabled(offered);
    btn_HistoryRestore->setToolTip(offered ? QString() : historyText(HistoryText::RestoreNone));
}

void HistoryWindow::showRowMenu(const QPoint& at)
{
    const QModelIndex index = tbl_History->indexAt(at);
    if (!index.isValid())
        return;
    tbl_History->selectRow(index.row());
    const auto entry = restorableSelection();
    if (!entry)
        return;  // a row that is no write offers nothing
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pm_HistoryRow"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* restore = menu->addAction(historyText(HistoryText::RestoreBefore));
    restore->setObjectName(QStringLiteral("mni_HistoryRestore"));
    connect(restore, &QAction::triggered, this, [this, e = *entry] { emit restoreRequested(e); });
    menu->popup(tbl_History->viewport()->mapToGlobal(at));
}

void HistoryWindow::showStatus()
{
    QStringList lines;
    // One line describes the history, and the first case that fits wins: no path, then a read
    // error, then an empty file, then the counts. With 3 of 40 entries shown, the counts are 3 and
    // 40. The path is filled in last, so a "%1" inside it is not taken for a place marker.
    if (path_.isEmpty())
        lines << historyText(HistoryText::NotRecorded);
    else if (!readError_.isEmpty())
        lines << readError_;
    else if (model_->totalCount() == 0)
        lines << historyText(HistoryText::Empty).arg(path_);
    else
        lines << historyText(HistoryText::Count).arg(model_->rowCount()).arg(model_->totalCount()).arg(path_);
    if (brokenLines_ > 0)
        lines << historyText(HistoryText::BrokenLines).arg(brokenLines_);
    // The result of the last save stays on the status line through reloads and filter changes
    // until another save replaces it. The two-argument arg() fills both places in one pass, so a
    // percent sign in the file name cannot swallow the reason.
    if (!savedFile_.isEmpty())
        lines << (saveError_.isEmpty() ? historyText(HistoryText::Saved).arg(savedFile_)
                                       : historyText(HistoryText::NotSaved).arg(savedFile_, saveError_));
    lbl_HistoryStatus->setText(lines.join(QLatin1Char('\n')));
    lbl_HistoryStatus->setAccessibleName(lbl_HistoryStatus->text());
}

// Shared by both exports, which differ only in the function that turns a list of cells into a
// line. Nothing is put between the lines here, so that function must supply the line end itself.
// With no rows shown the result is the header line alone.
QString HistoryWindow::rowsText(QString (*line)(const QStringList&)) const
{
    QStringList cells;
    for (int c = 0; c < HistoryModel::ColumnCount; ++c)
        cells << model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QString out = line(cells);
    for (int r = 0; r < model_->rowCount(); ++r) {
        cells.clear();
        for (int c = 0; c < HistoryModel::ColumnCount; ++c)
            cells << model_->cellText(r, c);
        out += line(cells);
    }
    return out;
}

QString HistoryWindow::tableText() const
{
    return rowsText(&TabLine);
}

QString HistoryWindow::csvText() const
{
    return rowsText(&CsvLine);
}

void HistoryWindow::chooseCsvFile()
{
    // The dialog is built once and reused. Connecting inside this branch matters: a connection
    // made at each call would write the file several times for one choice.
    if (!dlg_HistorySaveCsv) {
        dlg_HistorySaveCsv = new QFileDialog(this);
        dlg_HistorySaveCsv->setObjectName(QStringLiteral("dlg_HistorySaveCsv"));
        dlg_HistorySaveCsv->setAcceptMode(QFileDialog::AcceptSave);
        dlg_HistorySaveCsv->setFileMode(QFileDialog::AnyFile);
        dlg_HistorySaveCsv->setDefaultSuffix(QStringLiteral("csv"));
        dlg_HistorySaveCsv->setNameFilter(historyText(HistoryText::CsvFilter));
        connect(dlg_HistorySaveCsv, &QFileDialog::fileSelected, this, &HistoryWindow::saveCsv);
    }
    // open() returns at once; the chosen path arrives later through fileSelected.
    dlg_HistorySaveCsv->open();
}

bool HistoryWindow::saveCsv(const QString& path)
{
    // why holds a reason only when writing failed. Success therefore stores an empty saveError_,
    // which showStatus() reads as saved, and makes the return value true.
    const auto why = WriteWholeFile(path, CsvFileBytes(csvText()));
    savedFile_ = path;
    saveError_ = why.value_or(QString());
    showStatus();
    return !why;
}

bool HistoryWindow::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return handled;
}

}  // namespace p7
