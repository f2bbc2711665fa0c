// SPDX-License-Identifier: GPL-3.0-or-later
// The results window of a command to many modules (restart, factory reset, apply a profile,
// firmware upgrade): one row per module with its outcome as it comes (wrapped in its row, whole in
// its tooltip; an upgrade's row also shows its transfer and the version after), a progress line, a Cancel
// that stops what has not begun, the table copied (tab-separated) or saved as CSV, and a button
// that selects the rows that failed and hands their modules back for a retry. It shows any
// BatchSource (a ModuleBatch, an UpgradeQueue) and never runs the command itself: the window that
// opened it runs the retry. Opens with open()/show(); no event loop of its own.
#pragma once

#include "BatchSource.h"
#include "WindowTexts.h"

#include <QDateTime>

#include <QDialog>
#include <QPointer>

#include <functional>

#include <optional>
#include <vector>

class QFileDialog;
class QLabel;
class QPushButton;
class QTableView;

namespace p7 {

class BatchResultsModel;

// What a results window shows the results of: the command, the file it takes (a profile, an
// image), when it started, and the start of the command it retries, if it is a retry.
// Every window names its operation: there is no default one.
struct ResultsCommand {
    ResultsCommand(WindowText what, QString argument = {}, QDateTime started = QDateTime::currentDateTime(),
                   std::optional<QDateTime> retryOf = std::nullopt)
        : what(what), argument(std::move(argument)), started(std::move(started)), retryOf(std::move(retryOf))
    {
    }
    WindowText what;
    QString argument;
    QDateTime started;
    std::optional<QDateTime> retryOf;
};

class BatchResultsWindow : public QDialog {
    Q_OBJECT
public:
    // names: the modules' names as the device list shows them, in the order of the source's
    // items. The source must outlive the window (or be its child).
    BatchResultsWindow(BatchSource& source, QStringList names, const ResultsCommand& command,
                       QWidget* parent = nullptr);

    // The texts in the current language (at creation and on a language switch).
    void applyTexts();
    // The command its title and first line name.
    void setCommand(const ResultsCommand& command);
    const ResultsCommand& command() const { return command_; }
    // The command's name with its file, in the current language.
    QString commandText() const;
    // A line under the table once the command has ended (the advice after upgrades).
    void setClosingLine(std::optional<WindowText> line);

    // The table as the clipboard gets it: a header line, then one line per module, tab-separated.
    // A cell a spreadsheet would run as a formula (a module's name is anyone's to set) is made
    // inert (TableText.h).
    QString tableText() const;
    // The same as CSV (every cell quoted, CRLF line ends).
    QString csvText() const;
    // Writes the CSV, UTF-8 after a byte-order mark, whole or not at all (WriteWholeFile); false
    // with the reason shown on the status line.
    bool saveCsv(const QString& path);
    // The results that failed selected in the table, their modules emitted by retryRequested.
    void retryFailed();
    // Asks once for the login of the modules that refused it before a retry goes; go() sends
    // the retry. Without one the retry goes at once.
    using LoginAsker = std::function<void(const std::vector<Module>& rejected, std::function<void()> go)>;
    void setLoginAsker(LoginAsker asker) { loginAsker_ = std::move(asker); }

    BatchSource& source() const { return source_; }
    BatchResultsModel* model() const { return model_; }

signals:
    // The modules whose rows failed, in table order: the opener runs the same command on them.
    void retryRequested(const std::vector<p7::Module>& targets);

protected:
    // A language switch: the texts in the new language (applyTexts), once the children have
    // taken it (a button box puts Qt's own texts back on its standard buttons).
    bool event(QEvent* event) override;

private:
    void showProgress(int finished);
    // The rows' heights for their outcome's wrapped lines.
    void fitRows(int first, int last);
    void showStatus();
    void updateButtons();
    void copyTable();
    void chooseCsvFile();
    void cancelRemaining();
    QString rowsText(QString (*line)(const QStringList&), bool withCommand) const;

    BatchSource& source_;
    BatchResultsModel* model_;
    ResultsCommand command_;
    std::optional<WindowText> closingLine_;
    QLabel* lbl_Command;
    QLabel* lbl_Progress;
    QLabel* lbl_Status;
    QTableView* tbl_Results;
    QPushButton* btn_Cancel;
    QPushButton* btn_Copy;
    QPushButton* btn_SaveCsv;
    QPushButton* btn_RetryFailed;
    QPushButton* btn_Close;
    QPointer<QFileDialog> dlg_SaveCsv;
    QString statusFile_;   // what the status line names, kept for a language switch
    QString statusError_;  // empty after a save that worked
    bool cancelled_ = false;
    LoginAsker loginAsker_;
};

// The one way a results window opens, for every operation: named by its command, the source
// owned by the window (it lives as long as its results are shown), a retry titled as one and
// placed beside the window it retries, never on top of it.
struct ResultsOpening {
    BatchSource& source;
    QStringList names;  // as the device list shows the modules, in the source's order
    ResultsCommand command;
    QWidget* parent = nullptr;
    const BatchResultsWindow* retried = nullptr;
    BatchResultsWindow::LoginAsker loginAsker;
};
BatchResultsWindow* OpenResults(const ResultsOpening& opening);

}  // namespace p7
