// SPDX-License-Identifier: GPL-3.0-or-later
// "Search addresses…": addresses, ranges and subnets typed in, searched one by one by unicast,
// with what the search will cover before it starts, a progress bar and Cancel while it runs. A
// search of more than 1024 addresses is asked about first, with how long it will take. The dialog
// does not block the window (the list fills while it is up); the search itself is the part's
// (SiteSearch), which tells the dialog how it goes.
#pragma once

#include "RangeSearch.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace p7 {

class RangeSearchDialog : public QDialog {
    Q_OBJECT
public:
    // What the dialog needs to say what a search will cover: the PC's networks, the pace, the wait.
    struct Context {
        std::function<RangeScope()> scope;
        std::function<int()> requestsPerSecond;
        std::function<int()> answerWaitMs;
    };
    RangeSearchDialog(Context context, QWidget* parent = nullptr);

    void applyTexts();
    // Opened again after it was closed: the last search's outcome and progress go, the entries
    // stay for another search.
    void openClean();
    QString entriesText() const;
    void setEntriesText(const QString& text);

    // From the search: it began, how far it is, how it ended.
    void searchStarted(quint64 total);
    void searchProgress(quint64 done, quint64 total, int found);
    void searchFinished(const RangeSummary& summary);
    // The search left the PC's own networks to a broadcast: its outcome says so.
    void setBroadcastBeside(bool sent) { broadcastBeside_ = sent; }

    // The question before a large search, while it is up (tests answer it).
    QMessageBox* largeQuestion() const { return question_; }

signals:
    void searchWanted(const QStringList& entries);
    void cancelWanted();
    // Keep as site: the sites dialog, with these entries filled in.
    void keepWanted(const QString& entries);
    void sitesWanted();

protected:
    // A language switch: the texts in the new language (applyTexts), once the children have
    // taken it (a button box puts Qt's own texts back on its standard buttons).
    bool event(QEvent* event) override;

private:
    void updatePlan();
    void startClicked();
    void setRunning(bool running);

    Context context_;
    QLabel* entriesLabel_;
    QPlainTextEdit* entries_;
    QLabel* plan_;
    QProgressBar* bar_;
    QLabel* progress_;
    QPushButton* start_;
    QPushButton* cancel_;
    QPushButton* keep_;
    QPushButton* sites_;
    QPushButton* close_;
    QPointer<QMessageBox> question_;
    bool running_ = false;
    // What the progress line says after the search, kept for a language switch.
    std::optional<RangeSummary> last_;
    quint64 done_ = 0, total_ = 0;
    int found_ = 0;
    bool broadcastBeside_ = false;
};

}  // namespace p7
