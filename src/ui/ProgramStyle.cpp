// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramStyle.h"

#include "FocusMarker.h"
#include "HoverHelp.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QProxyStyle>

namespace p7 {

namespace {

// Help texts come as soon as the mouse rests on a control.
class ProgramStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return HoverHelpDelayMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

void UseProgramFont()
{
    if (!dynamic_cast<ProgramStyle*>(QApplication::style()))
        QApplication::setStyle(new ProgramStyle);
    // WenQuanYi Micro Hei stands in for the layouts' SimSun; both carry the Chinese texts.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(12);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
    MarkFocusedControls();
}

void SetFieldEnabled(QWidget* field, QLabel* label, bool enabled)
{
    if (field)
        field->setEnabled(enabled);
    if (!label)
        return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     enabled ? QApplication::palette().color(QPalette::WindowText) : SilverText);
    label->setPalette(palette);
}

}  // namespace p7
