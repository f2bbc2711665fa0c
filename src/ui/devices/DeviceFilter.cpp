// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceFilter.h"

#include "DeviceListView.h"
#include "RangeTexts.h"
#include "WindowTexts.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>

namespace p7 {

DeviceFilter::DeviceFilter(DeviceListView* view, QLineEdit* edit, QLabel* count, QLabel* selected, QObject* parent)
    : QObject(parent), view_(view), edit_(edit), count_(count), selected_(selected)
{
    edit_->setClearButtonEnabled(true);
    count_->setTextFormat(Qt::PlainText);
    if (selected_)
        selected_->setTextFormat(Qt::PlainText);
    DeviceListModel* model = view_->deviceModel();
    connect(edit_, &QLineEdit::textChanged, this, &DeviceFilter::reapply);
    connect(model, &DeviceListModel::rowsFlushed, this, &DeviceFilter::reapply);
    connect(model, &QAbstractItemModel::layoutChanged, this, &DeviceFilter::reapply);
    connect(model, &QAbstractItemModel::modelReset, this, &DeviceFilter::reapply);
    // A settled search marks missing and new rows: the count line says how many.
    connect(model, &DeviceListModel::searchSettled, this, &DeviceFilter::showCounts);
    connect(view_, &DeviceListView::selectedDevicesChanged, this, &DeviceFilter::showSelected);
    // A Shift range over hidden rows takes only the rows in view.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &DeviceFilter::dropHidden);
    applyTexts();
    reapply();
}

// Each field is searched on its own, so a text that spans two fields finds nothing. Blanks around
// the text are dropped: " 10 " finds version 105 as "10" does.
bool DeviceFilter::matches(const DeviceRow& row, const QString& text)
{
    const QString wanted = text.trimmed();
    if (wanted.isEmpty())
        return true;
    const Module& m = row.module;
    for (const QString& field : {m.ip, row.name, m.macText(), m.compactMac(), QString::number(m.version)})
        if (field.contains(wanted, Qt::CaseInsensitive))
            return true;
    return false;
}

// One pass hides or shows each row, counts those in view and gathers the selected rows that must
// be dropped; the selection and the count line are updated after the loop.
void DeviceFilter::reapply()
{
    const DeviceListModel* model = view_->deviceModel();
    const QString text = edit_->text();
    QItemSelection unselect;
    int shown = 0;
    for (int r = 0; r < model->rowCount(); ++r) {
        const bool hide = !matches(*model->row(r), text);
        shown += hide ? 0 : 1;
        // Only changes: a view told of every row again would lay itself out each time.
        if (view_->isRowHidden(r, {}) != hide)
            view_->setRowHidden(r, {}, hide);
        // Gathered as whole rows, from the first column to the last, and deselected together, so
        // the selection changes once rather than once per row.
        if (hide && view_->selectionModel()->isRowSelected(r, {}))
            unselect.select(model->index(r, 0), model->index(r, DeviceListModel::ColumnCount - 1));
    }
    // A command never acts on a row the user cannot see.
    if (!unselect.isEmpty())
        view_->selectionModel()->select(unselect, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    // The deselection above has already run dropHidden through selectionChanged, with the old
    // shown_; by then no hidden row is left selected.
    shown_ = shown;
    showCounts();
}

void DeviceFilter::dropHidden()
{
    // With every row in view nothing can be hidden, so the selection need not be walked.
    if (shown_ == view_->deviceModel()->rowCount())
        return;
    QItemSelection unselect;
    for (const QModelIndex& i : view_->selectionModel()->selectedRows())
        if (view_->isRowHidden(i.row(), {}))
            unselect.select(i, i.siblingAtColumn(DeviceListModel::ColumnCount - 1));
    // Deselecting emits selectionChanged and enters this method again; the nested call finds no
    // hidden row selected and ends there.
    if (!unselect.isEmpty())
        view_->selectionModel()->select(unselect, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void DeviceFilter::showCounts()
{
    const int all = view_->deviceModel()->rowCount();
    const QString text = edit_->text().trimmed().isEmpty() ? windowText(WindowText::RowsAll).arg(all)
                                                           : windowText(WindowText::RowsShown).arg(shown_).arg(all);
    const DeviceListModel* model = view_->deviceModel();
    const int missing = model->missingCount();
    const int fresh = model->freshCount();
    const QString marks = text + (missing + fresh > 0 ? rangeText(RangeText::CountMarks).arg(missing).arg(fresh) : QString());
    count_->setText(marks);
    count_->setAccessibleName(marks);
}

void DeviceFilter::showSelected(int count)
{
    // Stored even while there is no panel, so that setSelectedPanel and applyTexts can show the
    // number later without asking the view.
    selectedCount_ = count;
    if (!selected_)
        return;
    selected_->setText(count > 0 ? windowText(WindowText::RowsSelected).arg(count) : QString());
    selected_->setAccessibleName(selected_->text());
}

void DeviceFilter::setSelectedPanel(QLabel* panel)
{
    selected_ = panel;
    selected_->setTextFormat(Qt::PlainText);
    showSelected(selectedCount_);
}

// Only rewrites texts from the stored counts; the rows are not filtered again, since the language
// does not affect what matches.
void DeviceFilter::applyTexts()
{
    edit_->setPlaceholderText(windowText(WindowText::FilterPlaceholder));
    edit_->setAccessibleName(windowText(WindowText::FilterName));
    showCounts();
    showSelected(selectedCount_);
}

bool DeviceFilter::event(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return QObject::event(event);
}

}  // namespace p7
