// SPDX-License-Identifier: GPL-3.0-or-later
#include "RangeSearchDialog.h"

#include "Plurals.h"
#include "RangeSearchLines.h"
#include "RangeTexts.h"
#include "Unit_AppLang.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace p7 {

namespace {

// Lets the user type addresses and ranges, shows what a search of them would cover, and reports on
// a running search. Each edit is planned again to update the estimate and the buttons; Start plans
// once more and either emits the request or asks first. The dialog does not search: its owner
// answers the signals and calls searchStarted(), searchProgress() and searchFinished(), in that
// order. The last numbers and the last summary are kept so that a language switch can word the
// progress line again.
bool chinese()
{
    return CurrentUiLanguage() == UiLanguage::Chinese;
}

QPushButton* button(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    // Buttons in a dialog are auto-default unless told otherwise, and Enter would press the
    // focused one. Turning that off leaves Enter to the default button, Start.
    b->setAutoDefault(false);
    return b;
}

QLabel* label(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);  // an entry is shown as typed
    l->setWordWrap(true);
    return l;
}

// The progress bar's range is an int; a /16 has 65,536 addresses, well within it.
int barValue(quint64 n)
{
    // The limit is applied before the cast: 3,000,000,000 becomes 2,147,483,647 instead of
    // wrapping to a negative number.
    return int(std::min<quint64>(n, quint64(INT_MAX)));
}

constexpr std::size_t MaxRefusedShown = 10;

}  // namespace

// The context functions are called for as long as the dialog lives, and scope() already during
// construction through updatePlan(). It must be set, since calling an empty std::function throws,
// and whatever it refers to must outlive the dialog.
RangeSearchDialog::RangeSearchDialog(Context context, QWidget* parent) : QDialog(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("dlg_RangeSearch"));
    setWindowModality(Qt::NonModal);
    resize(520, 290);

    entriesLabel_ = label(this, "lbl_RangeEntries");
    entries_ = new QPlainTextEdit(this);
    entries_->setObjectName(QStringLiteral("edt_Ranges"));
    // Tab moves on to the next control instead of typing a tab into the entries.
    entries_->setTabChangesFocus(true);
    entries_->setFixedHeight(entries_->fontMetrics().lineSpacing() * 4 + 12);
    entriesLabel_->setBuddy(entries_);
    plan_ = label(this, "lbl_RangePlan");
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("pb_RangeSearch"));
    bar_->setTextVisible(false);
    // A range of 0 to 0 would turn the bar into a moving busy indicator, so an idle bar gets 0 to
    // 1.
    bar_->setRange(0, 1);
    bar_->setValue(0);
    progress_ = label(this, "lbl_RangeProgress");
    start_ = button(this, "btn_RangeStart");
    cancel_ = button(this, "btn_RangeCancel");
    keep_ = button(this, "btn_RangeKeep");
    sites_ = button(this, "btn_RangeSites");
    close_ = button(this, "btn_RangeClose");
    start_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start_);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(keep_);
    buttons->addWidget(sites_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(entriesLabel_);
    layout->addWidget(entries_);
    layout->addWidget(plan_);
    layout->addWidget(bar_);
    layout->addWidget(progress_);
    layout->addLayout(buttons);

    connect(entries_, &QPlainTextEdit::textChanged, this, &RangeSearchDialog::updatePlan);
    connect(start_, &QPushButton::clicked, this, &RangeSearchDialog::startClicked);
    connect(cancel_, &QPushButton::clicked, this, &RangeSearchDialog::cancelWanted);
    // Keep passes the text as typed, whereas Start passes the split entries.
    connect(keep_, &QPushButton::clicked, this, [this] { emit keepWanted(entriesText()); });
    connect(sites_, &QPushButton::clicked, this, &RangeSearchDialog::sitesWanted);
    connect(close_, &QPushButton::clicked, this, &QDialog::close);
    setRunning(false);
    applyTexts();
}

QString RangeSearchDialog::entriesText() const
{
    return entries_->toPlainText();
}

void RangeSearchDialog::setEntriesText(const QString& text)
{
    entries_->setPlainText(text);
}

void RangeSearchDialog::applyTexts()
{
    setWindowTitle(rangeText(RangeText::DialogTitle));
    entriesLabel_->setText(rangeText(RangeText::EntriesLabel));
    entries_->setPlaceholderText(rangeText(RangeText::EntriesPlaceholder));
    entries_->setAccessibleName(rangeText(RangeText::EntriesName));
    bar_->setAccessibleName(rangeText(RangeText::ProgressName));
    start_->setText(rangeText(RangeText::StartButton));
    cancel_->setText(rangeText(RangeText::CancelButton));
    keep_->setText(rangeText(RangeText::KeepButton));
    sites_->setText(rangeText(RangeText::SitesButton));
    close_->setText(rangeText(RangeText::CloseButton));
    for (QPushButton* b : {start_, cancel_, keep_, sites_, close_})
        b->setAccessibleName(b->text());
    updatePlan();
    // The progress line has three states. While running it is worded again from the stored
    // numbers, after a search from the stored summary, and before the first search it is empty.
    if (running_)
        searchProgress(done_, total_, found_);
    else if (last_)
        searchFinished(*last_);
    else
        progress_->clear();
}

void RangeSearchDialog::openClean()
{
    if (running_ || isVisible())
        return;  // a search under way, or the dialog the user still reads, stays as it is
    last_.reset();
    broadcastBeside_ = false;
    done_ = total_ = 0;
    found_ = 0;
    bar_->setRange(0, 1);
    bar_->setValue(0);
    progress_->clear();
    progress_->setAccessibleName(QString());
    updatePlan();
}

void RangeSearchDialog::updatePlan()
{
    std::vector<RangeEntry> entries;
    for (const QString& e : SplitRangeEntries(entriesText()))
        entries.push_back({e, {}});
    const RangePlan plan = PlanRangeSearch(entries, context_.scope());
    QString text;
    if (plan.addresses == 0 && plan.refused.empty()) {
        text = rangeText(RangeText::PlanNothing);
    } else {
        const int perSecond = context_.requestsPerSecond();
        const auto ms = RangeSearchMs(plan.addresses, perSecond, context_.answerWaitMs());
        text = SingularAfterOne(
            rangeText(RangeText::PlanCount).arg(plan.addresses).arg(DurationText(ms, chinese())).arg(perSecond));
    }
    // Every refused entry and why, so that all are mended before the search; a list pasted with
    // hundreds of them names the first few and how many more.
    const std::size_t shown = std::min(plan.refused.size(), MaxRefusedShown);
    for (std::size_t i = 0; i < shown; ++i)
        text += QLatin1Char('\n') + rangeText(RangeText::PlanRefused) + RefusedEntryLine(plan.refused[i], chinese());
    if (plan.refused.size() > shown)
        text += QLatin1Char('\n') + SingularAfterOne(rangeText(RangeText::PlanRefusedMore).arg(plan.refused.size() - shown));
    plan_->setText(text);
    plan_->setAccessibleName(text);
    keep_->setEnabled(!plan.parts.empty());
    start_->setEnabled(!running_ && !plan.parts.empty());
}

void RangeSearchDialog::startClicked()
{
    const QStringList entries = SplitRangeEntries(entriesText());
    std::vector<RangeEntry> planned;
    for (const QString& e : entries)
        planned.push_back({e, {}});
    // The plan is made afresh rather than remembered from updatePlan(), because the scope can have
    // changed since the last edit.
    const RangePlan plan = PlanRangeSearch(planned, context_.scope());
    // The limit itself still starts at once: with a limit of 1024, 1024 addresses are searched
    // directly and 1025 bring up the question.
    if (plan.addresses <= RangeAskAbove) {
        emit searchWanted(entries);
        return;
    }
    // Asked first, with how long it takes; the dialog stays usable meanwhile (no nested loop).
    if (question_)
        question_->close();
    auto* question = new QMessageBox(QMessageBox::Question, rangeText(RangeText::LargeTitle),
                                     LargeRangeQuestion(plan.addresses,
                                                        RangeSearchMs(plan.addresses, context_.requestsPerSecond(),
                                                                      context_.answerWaitMs()),
                                                        chinese()),
                                     QMessageBox::NoButton, this);
    question->setObjectName(QStringLiteral("dlg_LargeRange"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* go = question->addButton(rangeText(RangeText::LargeStart), QMessageBox::AcceptRole);
    QPushButton* no = question->addButton(rangeText(RangeText::CancelButton), QMessageBox::RejectRole);
    go->setObjectName(QStringLiteral("btn_LargeRangeStart"));
    no->setObjectName(QStringLiteral("btn_LargeRangeCancel"));
    // Enter and Escape both land on Cancel; a large search takes a deliberate choice.
    question->setDefaultButton(no);
    question->setEscapeButton(no);
    // The entries are captured by value, so the search covers what the question counted, whatever
    // the text field holds by then.
    connect(question, &QMessageBox::buttonClicked, this, [this, go, entries](QAbstractButton* clicked) {
        if (clicked == go)
            emit searchWanted(entries);
    });
    question_ = question;
    question->open();
}

void RangeSearchDialog::setRunning(bool running)
{
    // Set before updatePlan(), which reads it to decide whether Start is enabled.
    running_ = running;
    cancel_->setEnabled(running);
    // Read-only rather than disabled, so the entries can still be scrolled and copied during a
    // search.
    entries_->setReadOnly(running);
    updatePlan();
}

void RangeSearchDialog::searchStarted(quint64 total)
{
    last_.reset();
    done_ = 0;
    total_ = total;
    found_ = 0;
    // The maximum is at least 1, again to avoid the busy indicator when total is 0. The range is
    // set before the value because QProgressBar ignores values outside its range.
    bar_->setRange(0, std::max(1, barValue(total)));
    bar_->setValue(0);
    setRunning(true);
    searchProgress(0, total, 0);
}

void RangeSearchDialog::searchProgress(quint64 done, quint64 total, int found)
{
    done_ = done;
    total_ = total;
    found_ = found;
    bar_->setValue(barValue(done));
    progress_->setText(SingularAfterOne(rangeText(RangeText::Progress).arg(done).arg(total).arg(found)));
}

void RangeSearchDialog::searchFinished(const RangeSummary& summary)
{
    last_ = summary;
    setRunning(false);
    bar_->setValue(bar_->maximum());
    if (summary.cancelled)
        bar_->setValue(barValue(done_));
    QString text = summary.cancelled ? rangeText(RangeText::Cancelled) + QLatin1Char(' ') : QString();
    text += SingularAfterOne(rangeText(RangeText::Finished).arg(summary.sent).arg(summary.found));
    if (broadcastBeside_)
        text += QLatin1Char(' ') + rangeText(RangeText::BroadcastBeside);
    progress_->setText(text);
    progress_->setAccessibleName(text);
}

bool RangeSearchDialog::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return handled;
}

}  // namespace p7
