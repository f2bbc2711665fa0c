/*
 * Queues log lines and writes them into the document in batches. appendLine only stores a line and
 * arms a single-shot timer; flush then moves a limited number of lines from the front of the queue
 * to the end of the document, inside one edit block, and rearms the timer while lines remain. The
 * flag empty_ tells a document without lines from one holding a single blank line, so flush,
 * clearLog and lineCount must agree on it.
 */
#include "LogView.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace p7 {

namespace {

// How often queued lines reach the screen, and how many at most per pass, so that a flood of
// datagrams never holds the event loop for long.
constexpr int FlushIntervalMs = 30;
constexpr std::size_t MaxLinesPerFlush = 4000;

}  // namespace

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    document()->setUndoRedoEnabled(false);
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(FlushIntervalMs);
    connect(&flushTimer_, &QTimer::timeout, this, &LogView::flush);
}

void LogView::setFocusOnHover(bool focus)
{
    focusOnHover_ = focus;
    setMouseTracking(focus);
    viewport()->setMouseTracking(focus);
}

void LogView::appendLine(const QString& text, const QColor& colour)
{
    pending_.push_back({text, colour.isValid() ? colour.rgb() : 0, colour.isValid()});
    scheduleFlush();
}

void LogView::scheduleFlush()
{
    // A running timer is left alone: restarting it for every line would push the flush back for as
    // long as lines keep coming.
    if (!flushTimer_.isActive())
        flushTimer_.start();
}

const QTextCharFormat& LogView::formatFor(const Pending& line)
{
    if (!line.hasColour)
        return defaultFormat_;
    auto found = formats_.find(line.colour);
    if (found == formats_.end()) {
        QTextCharFormat format;
        format.setForeground(QColor(line.colour));
        found = formats_.insert(line.colour, format);
    }
    return found.value();
}

void LogView::flush()
{
    if (pending_.empty())
        return;
    // A queue of 9000 lines takes three passes, of 4000, 4000 and 1000.
    const std::size_t count = std::min(pending_.size(), MaxLinesPerFlush);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (std::size_t i = 0; i < count; ++i) {
        // A document without text still holds one block, so the first line goes into that one; a
        // new block there would leave a blank line on top.
        if (!empty_)
            cursor.insertBlock(QTextBlockFormat(), formatFor(pending_[i]));
        cursor.insertText(pending_[i].text, formatFor(pending_[i]));
        empty_ = false;
    }
    cursor.endEditBlock();
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
    if (followsEnd_)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    if (!pending_.empty())
        flushTimer_.start(0);
}

void LogView::clearLog()
{
    pending_.clear();
    flushTimer_.stop();
    clear();
    empty_ = true;
}

int LogView::lineCount() const
{
    return (empty_ ? 0 : document()->blockCount()) + static_cast<int>(pending_.size());
}

QString LogView::lineText(int i) const
{
    return document()->findBlockByNumber(i).text();
}

QColor LogView::lineColour(int i) const
{
    const QTextBlock block = document()->findBlockByNumber(i);
    // A line without text has no fragment, so its colour is taken from the char format that
    // insertBlock gave the block.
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
