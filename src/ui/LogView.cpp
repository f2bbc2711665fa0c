#include "LogView.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <limits>

namespace p7 {

namespace {

// How often queued lines reach the screen, and how long one pass may insert lines. A flood of
// datagrams then never holds the event loop for long, and the log takes at most a fraction of
// it while it catches up, so the device list and the sockets keep pace.
constexpr int FlushIntervalMs = 30;
constexpr qint64 FlushBudgetNs = 8'000'000;
// Lines inserted between two looks at the clock.
constexpr std::size_t LinesPerClockCheck = 64;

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
    connect(&flushTimer_, &QTimer::timeout, this, &LogView::flushSome);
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
    insertPending(std::numeric_limits<qint64>::max());
}

void LogView::flushSome()
{
    insertPending(FlushBudgetNs);
    if (!pending_.empty())
        flushTimer_.start();
}

void LogView::insertPending(qint64 budgetNs)
{
    if (pending_.empty())
        return;
    QElapsedTimer clock;
    clock.start();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    std::size_t inserted = 0;
    while (!pending_.empty()) {
        const Pending& line = pending_.front();
        if (!empty_)
            cursor.insertBlock(QTextBlockFormat(), formatFor(line));
        cursor.insertText(line.text, formatFor(line));
        empty_ = false;
        pending_.pop_front();
        if (++inserted % LinesPerClockCheck == 0 && clock.nsecsElapsed() >= budgetNs)
            break;
    }
    cursor.endEditBlock();
    if (followsEnd_)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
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
