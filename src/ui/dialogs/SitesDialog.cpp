// SPDX-License-Identifier: GPL-3.0-or-later
#include "SitesDialog.h"

#include "RangeSearch.h"
#include "RangeSearchLines.h"
#include "RangeTexts.h"
#include "Unit_AppLang.h"
#include "Unit_Ini.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace p7 {

namespace {

// Shows the named address ranges as a table and turns each edit into a save. sites_ holds the list
// as last loaded or kept, and a table row number is an index into it, so the two must keep the
// same order. Adding, ticking, renaming, changing ranges and removing each build a changed copy
// and hand it to commit(), which saves it, then replaces sites_ and refills the table. New and
// edited sites go through refused() first. filling_ marks the table's own refills so that they are
// not taken for user edits.
enum Column { ColName, ColRanges };

QPushButton* button(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are auto-default, so Enter in a field would also click one of
    // them, on top of the Add click that the fields' returnPressed triggers.
    b->setAutoDefault(false);
    return b;
}

QLabel* label(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    // The error label quotes names and entries as typed; as plain text, a "<" in them is shown and
    // not read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

std::vector<std::string> entriesOf(const QString& text)
{
    std::vector<std::string> entries;
    for (const QString& e : SplitRangeEntries(text))
        entries.push_back(e.toStdString());
    return entries;
}

// which is the index of the offending entry and is read only for BadEntry.
QString problemText(SiteProblem problem, const TSite& site, std::size_t which)
{
    switch (problem) {
    case SiteProblem::None: return {};
    case SiteProblem::EmptyName: return rangeText(RangeText::SiteEmptyName);
    case SiteProblem::NameTooLong: return rangeText(RangeText::SiteNameTooLong).arg(MaxSiteNameChars);
    case SiteProblem::NameLineBreak: return rangeText(RangeText::SiteNameLineBreak);
    case SiteProblem::NameTaken: return rangeText(RangeText::SiteNameTaken).arg(QString::fromStdString(site.name));
    case SiteProblem::NoEntries: return rangeText(RangeText::SiteNoEntries);
    case SiteProblem::BadEntry: {
        // CheckSite gives only the kind of problem and the index, so the entry is parsed again to
        // get the detailed error. If it parses after all, get_if gives null and the detail stays
        // empty.
        const auto parsed = ParseAddressEntry(site.entries[which]);
        const auto* error = std::get_if<AddressEntryError>(&parsed);
        // Both texts go into one arg() call, so a "%2" typed in the entry is not taken for the
        // second place marker.
        return rangeText(RangeText::SiteBadEntry)
            .arg(QString::fromStdString(site.entries[which]),
                 error ? AddressEntryErrorText(*error, CurrentUiLanguage() == UiLanguage::Chinese) : QString());
    }
    case SiteProblem::TooMany: return rangeText(RangeText::SiteTooMany).arg(MaxSites);
    }
    return {};
}

}  // namespace

SitesDialog::SitesDialog(TCfgFile* cfg, QWidget* parent) : QDialog(parent), cfg_(cfg)
{
    setObjectName(QStringLiteral("dlg_Sites"));
    setWindowModality(Qt::NonModal);
    resize(520, 360);

    table_ = new QTableWidget(0, 2, this);
    table_->setObjectName(QStringLiteral("tbl_Sites"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Plain typing does not start an edit, only a double-click or the platform's edit key. Rename
    // opens the editor from code.
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    hint_ = label(this, "lbl_SitesHint");
    nameLabel_ = label(this, "lbl_SiteName");
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("edt_SiteName"));
    // This limits the add field only. A name typed into a table cell gets its length judged in
    // refused().
    name_->setMaxLength(int(MaxSiteNameChars));
    nameLabel_->setBuddy(name_);
    rangesLabel_ = label(this, "lbl_SiteRanges");
    ranges_ = new QLineEdit(this);
    ranges_->setObjectName(QStringLiteral("edt_SiteRanges"));
    rangesLabel_->setBuddy(ranges_);
    add_ = button(this, "btn_SiteAdd");
    rename_ = button(this, "btn_SiteRename");
    remove_ = button(this, "btn_SiteRemove");
    close_ = button(this, "btn_SitesClose");
    error_ = label(this, "lbl_SitesError");
    error_->setStyleSheet(QStringLiteral("color: red"));

    auto* form = new QFormLayout;
    form->addRow(nameLabel_, name_);
    form->addRow(rangesLabel_, ranges_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(rename_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addWidget(hint_);
    layout->addLayout(form);
    layout->addWidget(error_);
    layout->addLayout(buttons);

    // Connected before the first reload(), so even that fill relies on filling_ to keep
    // itemChanged() quiet.
    connect(table_, &QTableWidget::itemChanged, this, &SitesDialog::itemChanged);
    connect(table_, &QTableWidget::itemSelectionChanged, this, &SitesDialog::updateButtons);
    connect(add_, &QPushButton::clicked, this, &SitesDialog::addClicked);
    connect(rename_, &QPushButton::clicked, this, &SitesDialog::renameClicked);
    connect(remove_, &QPushButton::clicked, this, &SitesDialog::removeClicked);
    connect(close_, &QPushButton::clicked, this, &QDialog::close);
    connect(name_, &QLineEdit::returnPressed, add_, &QPushButton::click);
    connect(ranges_, &QLineEdit::returnPressed, add_, &QPushButton::click);
    reload();
    applyTexts();
}

void SitesDialog::applyTexts()
{
    setWindowTitle(rangeText(RangeText::SitesTitle));
    table_->setHorizontalHeaderLabels({rangeText(RangeText::SitesColumnName), rangeText(RangeText::SitesColumnRanges)});
    table_->setAccessibleName(rangeText(RangeText::SitesTableName));
    hint_->setText(rangeText(RangeText::SitesHint));
    nameLabel_->setText(rangeText(RangeText::SiteNameLabel));
    rangesLabel_->setText(rangeText(RangeText::SiteRangesLabel));
    ranges_->setPlaceholderText(rangeText(RangeText::EntriesPlaceholder));
    add_->setText(rangeText(RangeText::SiteAdd));
    rename_->setText(rangeText(RangeText::SiteRename));
    remove_->setText(rangeText(RangeText::SiteRemove));
    close_->setText(rangeText(RangeText::CloseButton));
    // The accessible names copy the visible texts, so this must come after the setText() calls.
    name_->setAccessibleName(nameLabel_->text());
    ranges_->setAccessibleName(rangesLabel_->text());
    for (QPushButton* b : {add_, rename_, remove_, close_})
        b->setAccessibleName(b->text());
    // A message already showing was built in the language of its time, so it is dropped on a
    // switch.
    error_->clear();
    // The tick box tooltips in the cells are translated too, and only a refill renews them.
    fillTable();
}

QString SitesDialog::errorText() const
{
    return error_->text();
}

void SitesDialog::showError(const QString& text)
{
    error_->setText(text);
    error_->setAccessibleName(text);
}

void SitesDialog::reload()
{
    std::string why;
    // Without a settings file object the list is empty. Whatever LoadSites returns becomes the
    // list, even when why gives a reason.
    sites_ = cfg_ ? cfg_->LoadSites(&why).sites : std::vector<TSite>{};
    if (!why.empty())
        showError(rangeText(RangeText::SitesUnreadable).trimmed() + QString::fromStdString(why));
    fillTable();
}

void SitesDialog::prefill(const QString& ranges)
{
    // Splitting and joining again puts the entries in one form, separated by a comma and a space.
    ranges_->setText(SplitRangeEntries(ranges).join(QStringLiteral(", ")));
    name_->clear();
    name_->setFocus();
}

void SitesDialog::fillTable()
{
    // Filling the items can raise itemChanged; without this flag a refill would be handled as
    // edits and could save again.
    filling_ = true;
    // The selection is kept by row number, not by site. With three sites, removing row 1 selects
    // row 1 again, now the former row 2; after removing row 2 the test 2 < 2 fails and nothing is
    // reselected here.
    const int selected = table_->currentRow();
    table_->setRowCount(int(sites_.size()));
    for (int row = 0; row < int(sites_.size()); ++row) {
        const TSite& site = sites_[std::size_t(row)];
        auto* name = new QTableWidgetItem(QString::fromStdString(site.name));
        // Only the name cell is user-checkable, so the row's single tick box sits there.
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        name->setCheckState(site.ticked ? Qt::Checked : Qt::Unchecked);
        name->setToolTip(rangeText(RangeText::SitesTickTip));
        auto* ranges = new QTableWidgetItem(QString::fromStdString(JoinSiteEntries(site.entries)));
        ranges->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        // The table owns its items and setItem() deletes the one it replaces, so an item pointer
        // taken before a refill must not be used after it.
        table_->setItem(row, ColName, name);
        table_->setItem(row, ColRanges, ranges);
    }
    if (selected >= 0 && selected < table_->rowCount())
        table_->selectRow(selected);
    filling_ = false;
    updateButtons();
}

void SitesDialog::updateButtons()
{
    // A table can have a current cell with nothing selected, so both are tested.
    const bool one = table_->currentRow() >= 0 && !table_->selectedItems().isEmpty();
    rename_->setEnabled(one);
    remove_->setEnabled(one);
}

// replacing is the index of the site being edited, or nullopt for a new one. True means the reason
// is already showing and the caller must not save.
bool SitesDialog::refused(const TSite& site, const std::vector<TSite>& sites, std::optional<std::size_t> replacing)
{
    std::size_t which = 0;
    const SiteProblem problem = CheckSite(site, sites, replacing, &which);
    if (problem == SiteProblem::None)
        return false;
    showError(rangeText(RangeText::SiteNotSaved) + problemText(problem, site, which));
    return true;
}

// next is a separate copy, so a failed save leaves sites_ as it was and the refill puts the old
// values back in the cells.
bool SitesDialog::commit(std::vector<TSite> next)
{
    // With no settings file object the save is skipped and the change is kept in memory only,
    // still announced by sitesChanged().
    if (cfg_ && !cfg_->SaveSites(next)) {
        showError(rangeText(RangeText::SiteNotSaved) + QString::fromStdString(cfg_->lastError()));
        fillTable();
        return false;
    }
    // sites_ changes before the refill, which reads it, and before the signal, so a listener
    // calling sites() gets the new list.
    sites_ = std::move(next);
    error_->clear();
    fillTable();
    emit sitesChanged();
    return true;
}

void SitesDialog::itemChanged(QTableWidgetItem* item)
{
    if (filling_ || !item)
        return;
    const auto row = std::size_t(item->row());
    if (row >= sites_.size())
        return;
    TSite site = sites_[row];
    if (item->column() == ColName) {
        // A tick and a new name both arrive as a change of the same cell, so both are read each
        // time.
        site.ticked = item->checkState() == Qt::Checked;
        site.name = item->text().trimmed().toStdString();
    } else {
        site.entries = entriesOf(item->text());
    }
    // Nothing is written when the result equals the stored site, as when "Lab " is trimmed back to
    // "Lab".
    if (site == sites_[row])
        return;
    if (refused(site, sites_, row)) {
        // Puts the stored values back while the reason stays visible. This deletes item, as
        // commit() does below, so item must not be touched afterwards.
        fillTable();
        return;
    }
    std::vector<TSite> next = sites_;
    next[row] = site;
    commit(std::move(next));
}

void SitesDialog::addClicked()
{
    TSite site;
    site.name = name_->text().trimmed().toStdString();
    site.entries = entriesOf(ranges_->text());
    if (refused(site, sites_, std::nullopt))
        return;
    std::vector<TSite> next = sites_;
    next.push_back(site);
    // After a refusal or a failed save the fields keep their text for correction; they are cleared
    // only once the site is kept.
    if (!commit(std::move(next)))
        return;
    name_->clear();
    ranges_->clear();
    // push_back put the new site last, so it is in the last row.
    table_->selectRow(table_->rowCount() - 1);
}

void SitesDialog::renameClicked()
{
    const int row = table_->currentRow();
    // Only opens the cell editor; the new name comes back through itemChanged() and is checked
    // there.
    if (row >= 0)
        table_->editItem(table_->item(row, ColName));
}

void SitesDialog::removeClicked()
{
    const int row = table_->currentRow();
    // row is used as an offset into the list, so it must lie inside it before the erase.
    if (row < 0 || row >= int(sites_.size()))
        return;
    std::vector<TSite> next = sites_;
    next.erase(next.begin() + row);
    commit(std::move(next));
}

bool SitesDialog::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return handled;
}

}  // namespace p7
