// One log of the main window: a read-only text view that only ever grows at its end, one colour
// per line. Lines are queued and inserted once per flush through one text cursor with a char
// format per colour, so appending stays cheap however long the log gets.
#pragma once

#include <QColor>
#include <QHash>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTimer>

#include <vector>

namespace p7 {

class LogView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);

    // Queues a line; an invalid colour is the view's default text colour.
    void appendLine(const QString& text, const QColor& colour = QColor());
    // Inserts every queued line now (tests, and before a clear).
    void flush();
    // Empties the log, queued lines included.
    void clearLog();

    // The data-stream log keeps its last line in view and takes the focus when the mouse moves
    // over it, so the wheel scrolls it at once.
    void setFollowsEnd(bool follow) { followsEnd_ = follow; }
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
        QRgb colour;
        bool hasColour;
    };
    const QTextCharFormat& formatFor(const Pending& line);
    void scheduleFlush();

    std::vector<Pending> pending_;
    QHash<QRgb, QTextCharFormat> formats_;
    QTextCharFormat defaultFormat_;
    QTimer flushTimer_;
    bool followsEnd_ = false;
    bool focusOnHover_ = false;
    bool empty_ = true;
};

}  // namespace p7
