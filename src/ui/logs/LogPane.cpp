// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogPane.h"

#include <QVBoxLayout>

namespace p7 {

namespace {

// Both logs lie at the same place of their tab, 12 pixels in from its edges (385 x 162 at the
// window's first size), and take the room the window gives.
constexpr int LogMargin = 12;

void fillTab(QWidget* tab, QWidget* log)
{
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(LogMargin, LogMargin, LogMargin, LogMargin);
    layout->addWidget(log);
}

}  // namespace

LogPane::LogPane(QWidget* parent)
    : FixedTabWidget(parent), logTab_(new QWidget), hexTab_(new QWidget),
      log_(new LogView(logTab_)), hex_(new LogView(hexTab_))
{
    setObjectName("rzpgcntrl_Logs");
    setTabPosition(QTabWidget::South);
    // The logs are not in the Tab chain.
    setFocusPolicy(Qt::NoFocus);
    tabBar()->setFocusPolicy(Qt::NoFocus);
    logTab_->setObjectName("rztbsht_Log");
    hexTab_->setObjectName("rztbsht_Hex");
    log_->setObjectName("redt_Log");
    hex_->setObjectName("redt_Hex");
    fillTab(logTab_, log_);
    fillTab(hexTab_, hex_);
    hex_->setFocusOnHover(true);
    addTab(logTab_, QString::fromUtf8("操作日志"));
    addTab(hexTab_, QString::fromUtf8("数据流"));
}

void LogPane::LogHex(const QString& text, const QColor& colour)
{
    hex_->appendLine(text, colour);
}

void LogPane::LogHexPlain(const QString& text)
{
    hex_->appendLine(text);
}

void LogPane::LogOp(const QString& text, const QColor& colour)
{
    log_->appendLine(text, colour);
}

void LogPane::LogOpOk(const QString& text)
{
    log_->appendLine(text, logcolour::Green);
}

// Clears both logs whichever tab is showing.
void LogPane::clearBoth()
{
    hex_->clearLog();
    log_->clearLog();
}

void LogPane::flush()
{
    log_->flush();
    hex_->flush();
}

}  // namespace p7
