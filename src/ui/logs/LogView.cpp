// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogView.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace p7 {

namespace {

// Queued lines reach the screen once the lines stop coming for a moment, and at the latest after
// MaxDelayMs: during a burst of datagrams the event loop reads them first and the logs catch up
// in passes of at most MaxLinesPerFlush lines, so neither the reading nor a pass holds it long.
constexpr int QuietMs = 30;
constexpr int MaxDelayMs = 1000;
// The limit is checked between queue entries, so an entry is written whole: after 3999 lines, an
// entry of 10 still goes in and the pass ends at 4009.
constexpr std::size_t MaxLinesPerFlush = 4000;

}  // namespace

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // Read, scrolled and copied from with the mouse; Tab passes it by, so the keyboard goes from
    // control to control without stopping in the text.
    setFocusPolicy(Qt::ClickFocus);
    setUndoRedoEnabled(false);
    // Vertical scroll bar only: long lines wrap at the view's edge.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A run of text without spaces that is wider than the view is broken anywhere, since there is
    // no horizontal bar to reach its end.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    document()->setUndoRedoEnabled(false);
    for (QTimer* timer : {&quietTimer_, &flushTimer_})
        timer->setSingleShot(true);
    connect(&flushTimer_, &QTimer::timeout, this, &LogView::flush);
    connect(&quietTimer_, &QTimer::timeout, this, &LogView::quietCheck);
    flushTimer_.setInterval(MaxDelayMs);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &LogView::scrolled);
}

// New blocks raise the bar's maximum while its value stays, which would look like a user who
// scrolled up; inserting_ keeps flush() from switching the following off that way.
void LogView::scrolled(int value)
{
    if (!inserting_)
        followsEnd_ = value >= verticalScrollBar()->maximum();
}

void LogView::setFocusOnHover(bool focus)
{
    focusOnHover_ = focus;
    // Without tracking, Qt sends move events only while a button is held. The viewport receives
    // the mouse in a scroll area, so it needs the setting as well.
    setMouseTracking(focus);
    viewport()->setMouseTracking(focus);
}

void LogView::appendLine(const QString& text, const QColor& colour)
{
    // The flag is kept beside the colour because 0 is itself a possible QRgb value and cannot mean
    // "no colour".
    pending_.push_back({text, colour.isValid() ? colour.rgb() : 0, colour.isValid(), {}, 1});
    ++pendingLines_;
    scheduleFlush();
}

// make() runs later, from flush(), so whatever it captures must live until then. count must equal
// the number of lines it returns, or lineCount() changes when they are written.
void LogView::appendLines(int count, LineMaker make)
{
    pending_.push_back({{}, 0, false, std::move(make), count});
    pendingLines_ += count;
    scheduleFlush();
}

void LogView::scheduleFlush()
{
    // A running flush timer is left alone, so it measures from the oldest queued line; only
    // lastLine_ is reset by every new one.
    if (!flushTimer_.isActive())
        flushTimer_.start();
    lastLine_.start();
    if (!quietTimer_.isActive())
        quietTimer_.start(QuietMs);
}

// If the last line came 10 ms ago, the timer is set for the remaining 20 ms; once 30 ms have
// passed without a line, the queue is written.
void LogView::quietCheck()
{
    const qint64 quiet = lastLine_.elapsed();
    if (quiet < QuietMs)
        quietTimer_.start(static_cast<int>(QuietMs - quiet));
    else
        flush();
}

// The reference points into the hash or at the member, so use it before the next call, which may
// insert and move the entries.
const QTextCharFormat& LogView::formatFor(const QColor& colour)
{
    if (!colour.isValid())
        return defaultFormat_;
    auto found = formats_.find(colour.rgb());
    if (found == formats_.end()) {
        QTextCharFormat format;
        format.setForeground(colour);
        found = formats_.insert(colour.rgb(), format);
    }
    return found.value();
}

void LogView::insert(QTextCursor& cursor, const QString& text, const QTextCharFormat& format)
{
    // An empty document already holds one block. The first line goes into it; a new block there
    // would leave a blank line at the top.
    if (!empty_)
        cursor.insertBlock(QTextBlockFormat(), format);
    cursor.insertText(text, format);
    empty_ = false;
}

void LogView::flush()
{
    flushTimer_.stop();
    quietTimer_.stop();
    if (pending_.empty())
        return;
    inserting_ = true;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // One edit block around all insertions lets the document update its layout once for the pass.
    cursor.beginEditBlock();
    std::size_t lines = 0;
    std::size_t used = 0;
    for (; used < pending_.size() && lines < MaxLinesPerFlush; ++used) {
        // p refers into pending_, so make() must not queue lines on this view while it runs.
        const Pending& p = pending_[used];
        if (p.make) {
            for (const LogLine& line : p.make())
                insert(cursor, line.text, formatFor(line.colour));
        } else {
            insert(cursor, p.text, formatFor(p.hasColour ? QColor(p.colour) : QColor()));
        }
        lines += static_cast<std::size_t>(p.count);
        pendingLines_ -= p.count;
    }
    cursor.endEditBlock();
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
    // This comes after endEditBlock(), when the bar's maximum takes in the new lines.
    if (followsEnd_)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    inserting_ = false;
    // What the pass left over waits for the timers again, which gives the event loop a turn
    // between passes.
    if (!pending_.empty()) {
        flushTimer_.start();
        quietTimer_.start(QuietMs);
    }
}

void LogView::clearLog()
{
    // Queued makers are dropped without being run.
    pending_.clear();
    pendingLines_ = 0;
    flushTimer_.stop();
    quietTimer_.stop();
    clear();
    empty_ = true;
    followsEnd_ = true;
}

int LogView::lineCount() const
{
    // blockCount() is 1 even for an empty document, hence empty_. With 3 lines written and 2
    // queued the result is 5.
    return (empty_ ? 0 : document()->blockCount()) + pendingLines_;
}

QString LogView::lineText(int i) const
{
    return document()->findBlockByNumber(i).text();
}

QColor LogView::lineColour(int i) const
{
    // A line's colour is read from its first piece of text; an empty line has none, so the format
    // its block was inserted with is used.
    const QTextBlock block = document()->findBlockByNumber(i);
    const QTextCharFormat format = block.begin() != block.end() ? block.begin().fragment().charFormat()
                                                                : block.charFormat();
    return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor();
}

void LogView::mouseMoveEvent(QMouseEvent* event)
{
    if (focusOnHover_ && !hasFocus())
        setFocus(Qt::MouseFocusReason);
    QPlainTextEdit::mouseMoveEvent(event);
}

}  // namespace p7
