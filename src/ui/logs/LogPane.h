// SPDX-License-Identifier: GPL-3.0-or-later
// The two logs of the main window, as the two tabs of `rzpgcntrl_Logs`: the operation log
// `redt_Log` (one readable, coloured line per step or outcome) and the data-stream log `redt_Hex`
// (every datagram and serial frame as header, length and masked hex lines). The four writers are
// what every other part of the window writes through.
#pragma once

#include "FixedTabWidget.h"
#include "LogView.h"

#include <QColor>
#include <QStringList>

namespace p7 {

// The colours the logs give meaning to.
namespace logcolour {
inline const QColor Green(0, 128, 0);
inline const QColor Red(255, 0, 0);
inline const QColor Blue(0, 0, 255);
inline const QColor Maroon(128, 0, 0);
}  // namespace logcolour

class LogPane : public FixedTabWidget {
    Q_OBJECT
public:
    explicit LogPane(QWidget* parent = nullptr);

    void LogHex(const QString& text, const QColor& colour);
    void LogHexPlain(const QString& text);
    void LogOp(const QString& text, const QColor& colour);
    void LogOpOk(const QString& text);

    // Search and the serial read start both logs afresh; the operation log's lines so far stay
    // kept for Save log.
    void clearBoth();
    void flush();
    // Every operation-log line since the window opened, the cleared ones first.
    QStringList sessionOperationLines() const;

    LogView* operationLog() const { return log_; }
    LogView* dataStreamLog() const { return hex_; }
    QWidget* operationTab() const { return logTab_; }
    QWidget* dataStreamTab() const { return hexTab_; }

private:
    QWidget* logTab_;
    QWidget* hexTab_;
    LogView* log_;
    LogView* hex_;
    QStringList clearedOpLines_;
};

}  // namespace p7
