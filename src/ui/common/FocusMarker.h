// SPDX-License-Identifier: GPL-3.0-or-later
// The mark of the control that has the keyboard focus: a frame of two pixels in a strong colour
// laid over the focused control, in every window of the program, so a technician working with the
// keyboard sees at a glance where the next key goes (the styles' own focus hints are faint or
// missing on edits, lists and combo boxes).
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace p7 {

inline const QColor FocusFrameColour(0, 95, 204);
inline constexpr int FocusFrameWidth = 2;

// The frame itself: it passes every mouse event through and takes no focus.
class FocusFrame : public QWidget {
    Q_OBJECT
public:
    explicit FocusFrame(QWidget* parent);
    // The control it marks (null: hidden).
    QWidget* marked() const { return marked_; }
    void mark(QWidget* control);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    QPointer<QWidget> marked_;
};

// Follows the application's focus from now on; call once after the QApplication exists.
void MarkFocusedControls();

// The frame that marks the focused control of this window, if any (tests).
FocusFrame* FocusFrameOf(const QWidget* window);

}  // namespace p7
