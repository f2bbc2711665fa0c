// SPDX-License-Identifier: GPL-3.0-or-later
// File > Change history: every change either front end made to a module, newest first, as the
// history file holds it, filtered by MAC; the table copied (tab-separated) or saved as CSV, as
// the results window does. It reads the file when it opens and on Reload; it never writes it.
// A write's row offers its before values back (restoreRequested), on its button and its
// context menu; a row that is no write, or holds no value to restore, offers nothing.
#pragma once

#include "ChangeHistory.h"

#include <QDialog>
#include <QPointer>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace p7 {

class HistoryModel;

class HistoryWindow : public QDialog {
    Q_OBJECT
public:
    // path: the history file (empty: the program records none).
    explicit HistoryWindow(QString path, QWidget* parent = nullptr);

    // Reads the file again.
    void reload();
    void setMacFilter(const QString& text);
    // The texts in the current language.
    void applyTexts();

    // The shown rows as the clipboard gets them: a header line, then one line per row, tab-separated.
    QString tableText() const;
    // The same as CSV (quoted where needed, CRLF line ends, no cell a spreadsheet would run).
    QString csvText() const;
    // Writes the CSV (with a byte-order mark, for the Chinese texts) atomically; false with the
    // reason on the status line.
    bool saveCsv(const QString& path);

    HistoryModel* model() const { return model_; }
    // The selected row's entry when it offers a restore.
    std::optional<HistoryEntry> restorableSelection() const;

signals:
    void restoreRequested(const HistoryEntry& entry);

protected:
    // A language switch: the texts in the new language (applyTexts), once the children have
    // taken it (a button box puts Qt's own texts back on its standard buttons).
    bool event(QEvent* event) override;

private:
    QString rowsText(QString (*line)(const QStringList&)) const;
    void showStatus();
    void chooseCsvFile();
    void updateRestore();
    void showRowMenu(const QPoint& at);

    QString path_;
    HistoryModel* model_;
    QLabel* lbl_HistoryMac;
    QLineEdit* edt_HistoryMac;
    QTableView* tbl_History;
    QLabel* lbl_HistoryStatus;
    QPushButton* btn_HistoryReload;
    QPushButton* btn_HistoryCopy;
    QPushButton* btn_HistorySaveCsv;
    QPushButton* btn_HistoryClose;
    QPushButton* btn_HistoryRestore;
    QPointer<QFileDialog> dlg_HistorySaveCsv;
    int brokenLines_ = 0;
    QString readError_;
    QString savedFile_;  // what the status line names after a save
    QString saveError_;
};

}  // namespace p7
