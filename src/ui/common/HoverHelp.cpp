// SPDX-License-Identifier: GPL-3.0-or-later
#include "HoverHelp.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace p7 {

namespace {

// The text lives in a dynamic property of the control, apart from the tooltip, so clearing the
// tooltip does not lose it.
constexpr const char* HelpProperty = "p7HoverHelp";
bool hoverHelpOn = true;

void show(QWidget* control)
{
    control->setToolTip(hoverHelpOn ? HoverHelpText(control) : QString());
    control->setToolTipDuration(HoverHelpShowMs);
}

}  // namespace

void SetHoverHelpText(QWidget* control, const QString& text)
{
    control->setProperty(HelpProperty, text);
    show(control);
}

QString HoverHelpText(const QWidget* control)
{
    return control->property(HelpProperty).toString();
}

void SetHoverHelpOn(bool on)
{
    hoverHelpOn = on;
    // Reaches the widgets of every window, hidden ones included; a control never given a help text
    // has no valid property and keeps its tooltip as it is.
    for (QWidget* w : QApplication::allWidgets())
        if (w->property(HelpProperty).isValid())
            show(w);
}

bool HoverHelpOn()
{
    return hoverHelpOn;
}

}  // namespace p7
