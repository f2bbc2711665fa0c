// SPDX-License-Identifier: GPL-3.0-or-later
#include "WrapCheckBox.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace p7 {

namespace {

// Lets a check box caption wrap by measuring and painting the text itself while the style still
// draws the indicator. Layouts ask minimumSizeHint and heightForWidth for the room needed, and
// paintEvent fills it; both sides use the same flags and the same indicatorSpan, otherwise lines
// would break differently from what was measured. With wrapping off, the overrides fall back to
// QCheckBox.
constexpr int TextFlags =
    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

}  // namespace

void WrapCheckBox::setWordWrap(bool on)
{
    if (wordWrap_ == on)
        return;
    wordWrap_ = on;
    // The policy flag follows wordWrap_, as hasHeightForWidth does; updateGeometry then makes the
    // parent layout ask for sizes again.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(on);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

int WrapCheckBox::indicatorSpan() const
{
    QStyleOptionButton opt;
    initStyleOption(&opt);
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, this) +
           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, this);
}

int WrapCheckBox::wrappedTextHeight(int textWidth) const
{
    // A box narrower than its indicator span would give a zero or negative width, so at least 1 is
    // used.
    const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, std::max(textWidth, 1), QWIDGETSIZE_MAX),
                                                    TextFlags, text());
    return bounds.height();
}

QSize WrapCheckBox::minimumSizeHint() const
{
    if (!wordWrap_)
        return QCheckBox::minimumSizeHint();
    // Narrow enough for the longest piece between two line-break chances (a word, or one
    // Chinese character); a layout gives more when it has it.
    const QString caption = text();
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, caption);
    int widest = 0;
    // toNextBoundary returns -1 past the end, which stops the loop, at once for an empty caption.
    // "Send ID" gives "Send " and "ID"; trimming drops the space, which needs no room at a line
    // end.
    for (qsizetype start = 0, end = breaks.toNextBoundary(); end > start;
         start = end, end = breaks.toNextBoundary()) {
        const QString piece = caption.mid(start, end - start).trimmed();
        widest = std::max(widest, fontMetrics().horizontalAdvance(piece));
    }
    const int width = indicatorSpan() + widest;
    return {width, heightForWidth(width)};
}

bool WrapCheckBox::hasHeightForWidth() const
{
    return wordWrap_;
}

int WrapCheckBox::heightForWidth(int width) const
{
    if (!wordWrap_)
        return QCheckBox::heightForWidth(width);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, &opt, this);
    // The taller part wins: a 13 pixel indicator beside 32 pixels of text gives 34.
    return std::max(indicator, wrappedTextHeight(width - indicatorSpan())) + 2;
}

void WrapCheckBox::paintEvent(QPaintEvent* event)
{
    if (!wordWrap_) {
        QCheckBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    // The style draws the indicator (and focus) without text; the text is drawn wrapped beside it.
    opt.text.clear();
    painter.drawControl(QStyle::CE_CheckBox, opt);
    QRect textRect = rect();
    // Must equal the width heightForWidth subtracts, or the text could need more lines than it has
    // room for.
    textRect.setLeft(indicatorSpan());
    painter.drawItemText(textRect, TextFlags, opt.palette, isEnabled(), caption,
                         QPalette::WindowText);
}

bool WrapCheckBox::hitButton(const QPoint& pos) const
{
    // The whole box, every line of the caption included.
    return wordWrap_ ? rect().contains(pos) : QCheckBox::hitButton(pos);
}

}  // namespace p7
