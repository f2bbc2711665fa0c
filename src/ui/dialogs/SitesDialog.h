// SPDX-License-Identifier: GPL-3.0-or-later
// The sites: named address ranges kept in the settings file. A table of them (the tick box: the
// window's Search searches it too; a double-click on a name or on its ranges changes it), a name
// and ranges to add one, Rename and Remove. Every change is written to the file at once, as
// p7ctl's site commands write it, so neither loses what the other wrote; what cannot be kept is
// refused with why and the table shows the file again.
#pragma once

#include "Sites.h"

#include <QDialog>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace p7 {

class TCfgFile;

class SitesDialog : public QDialog {
    Q_OBJECT
public:
    explicit SitesDialog(TCfgFile* cfg, QWidget* parent = nullptr);

    void applyTexts();
    // Reads the sites from the file again (a p7ctl may have changed them).
    void reload();
    // Keep as site: the ranges filled in, the name to be typed.
    void prefill(const QString& ranges);
    const std::vector<TSite>& sites() const { return sites_; }
    QString errorText() const;

signals:
    void sitesChanged();

protected:
    // A language switch: the texts in the new language (applyTexts), once the children have
    // taken it (a button box puts Qt's own texts back on its standard buttons).
    bool event(QEvent* event) override;

private:
    void fillTable();
    void itemChanged(QTableWidgetItem* item);
    void addClicked();
    void renameClicked();
    void removeClicked();
    // Writes next; true when it is kept. Else the reason shows and the table is the file's again.
    bool commit(std::vector<TSite> next);
    bool refused(const TSite& site, const std::vector<TSite>& sites, std::optional<std::size_t> replacing);
    void showError(const QString& text);
    void updateButtons();

    TCfgFile* cfg_;
    std::vector<TSite> sites_;
    bool filling_ = false;
    QTableWidget* table_;
    QLabel* hint_;
    QLabel* nameLabel_;
    QLineEdit* name_;
    QLabel* rangesLabel_;
    QLineEdit* ranges_;
    QPushButton* add_;
    QPushButton* rename_;
    QPushButton* remove_;
    QPushButton* close_;
    QLabel* error_;
};

}  // namespace p7
