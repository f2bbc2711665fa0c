// SPDX-License-Identifier: GPL-3.0-or-later
#include "FocusMarker.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>

namespace p7 {

namespace {

constexpr const char* FrameName = "focusFrame";

FocusFrame* frameIn(QWidget* window, bool create)
{
    for (FocusFrame* f : window->findChildren<FocusFrame*>(QString::fromLatin1(FrameName)))
        if (f->window() == window)
            return f;
    return create ? new FocusFrame(window) : nullptr;
}

// The frame that marks the focused control now. Kept here rather than looked up in the old
// control's window: focus also moves while a window is being destroyed, when its children must
// not be walked.
QPointer<FocusFrame>& shownFrame()
{
    static QPointer<FocusFrame> frame;
    return frame;
}

void focusMoved(QWidget* old, QWidget* now)
{
    QPointer<FocusFrame>& shown = shownFrame();
    if (shown && (!now || !old || old->window() != now->window()) && shown->marked() == old) {
        shown->mark(nullptr);
        shown = nullptr;
    }
    if (!now || now->isWindow() || qobject_cast<FocusFrame*>(now))
        return;
    // Popups (menus, the open list of a combo box) show their own current item.
    if (now->window()->windowType() == Qt::Popup)
        return;
    FocusFrame* frame = frameIn(now->window(), true);
    frame->mark(now);
    shown = frame;
}

}  // namespace

FocusFrame::FocusFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(FrameName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusFrame::mark(QWidget* control)
{
    if (marked_)
        marked_->removeEventFilter(this);
    marked_ = control;
    if (!control || !control->parentWidget()) {
        hide();
        return;
    }
    control->installEventFilter(this);
    follow();
}

void FocusFrame::follow()
{
    if (!marked_ || !marked_->isVisible()) {
        hide();
        return;
    }
    // Laid over the control, in the same parent, so the frame moves and clips with it.
    if (parentWidget() != marked_->parentWidget())
        setParent(marked_->parentWidget());
    setGeometry(marked_->geometry());
    show();
    raise();
}

bool FocusFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == marked_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(FocusFrameColour);
    const QRect r = rect();
    const int w = FocusFrameWidth;
    painter.drawRect(0, 0, r.width(), w);
    painter.drawRect(0, r.height() - w, r.width(), w);
    painter.drawRect(0, 0, w, r.height());
    painter.drawRect(r.width() - w, 0, w, r.height());
}

void MarkFocusedControls()
{
    static bool following = false;
    if (following || !qApp)
        return;
    following = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, &focusMoved);
}

FocusFrame* FocusFrameOf(const QWidget* window)
{
    return window ? frameIn(const_cast<QWidget*>(window), false) : nullptr;
}

}  // namespace p7
