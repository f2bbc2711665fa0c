// SPDX-License-Identifier: GPL-3.0-or-later
// One log of the main window: a read-only text view that only ever grows at its end, one colour
// per line. Lines are queued and inserted once per flush through one text cursor with a char
// format per colour, so appending stays cheap however long the log gets.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>

#include <functional>
#include <vector>

namespace p7 {

struct LogLine {
    QString text;
    QColor colour;  // invalid: the view's default text colour
};
// Makes lines when they are written, so a burst of datagrams is read first and formatted later.
using LineMaker = std::function<std::vector<LogLine>()>;

class LogView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);

    // Queues a line; an invalid colour is the view's default text colour.
    void appendLine(const QString& text, const QColor& colour = QColor());
    // Queues count lines that make() gives when they are written.
    void appendLines(int count, LineMaker make);
    // Inserts every queued line now (tests, and before a clear).
    void flush();
    // Empties the log, queued lines included.
    void clearLog();

    // A log follows its new lines: the last line stays in view unless the user has scrolled up
    // to read; scrolling back to the end follows again.
    bool followsEnd() const { return followsEnd_; }
    // The data-stream log takes the focus when the mouse moves over it, so the wheel scrolls it
    // at once.
    void setFocusOnHover(bool focus);

    // Lines in the document, queued ones included.
    int lineCount() const;
    // The text and colour of line i of the document (after a flush).
    QString lineText(int i) const;
    QColor lineColour(int i) const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct Pending {
        QString text;
        QRgb colour = 0;
        bool hasColour = false;
        LineMaker make;  // set: the lines come from it
        int count = 1;
    };
    const QTextCharFormat& formatFor(const QColor& colour);
    void insert(QTextCursor& cursor, const QString& text, const QTextCharFormat& format);
    void scheduleFlush();
    void quietCheck();
    void scrolled(int value);

    std::vector<Pending> pending_;
    int pendingLines_ = 0;
    QHash<QRgb, QTextCharFormat> formats_;
    QTextCharFormat defaultFormat_;
    // The lines stopped coming: rather than restarted by every line (a timer restart per
    // datagram in a burst of thousands), it looks at the time of the last line when it fires.
    QTimer quietTimer_;
    QElapsedTimer lastLine_;
    QTimer flushTimer_;  // the oldest queued line waited long enough
    bool followsEnd_ = true;
    bool inserting_ = false;  // scroll bar moves during an insertion are not the user's
    bool focusOnHover_ = false;
    bool empty_ = true;
};

}  // namespace p7
