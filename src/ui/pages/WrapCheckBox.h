// SPDX-License-Identifier: GPL-3.0-or-later
// A check box whose caption can wrap onto several lines. QCheckBox draws its text on one line,
// and the two ID check boxes of the XB page carry sentences that need two in English.
#pragma once

#include <QCheckBox>

namespace p7 {

class WrapCheckBox : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(bool wordWrap READ wordWrap WRITE setWordWrap)

public:
    using QCheckBox::QCheckBox;

    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool on);

    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // Width taken by the indicator and the gap before the text.
    int indicatorSpan() const;
    int wrappedTextHeight(int textWidth) const;

    bool wordWrap_ = false;
};

}  // namespace p7
