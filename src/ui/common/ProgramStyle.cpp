// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramStyle.h"

#include "DeferredIcon.h"
#include "FocusMarker.h"
#include "HoverHelp.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

namespace p7 {

namespace {

constexpr char CaptionsNearTheEdges[] = "p7CaptionsNearTheEdges";
constexpr int CaptionLeftPadding = 2;

// Help texts come as soon as the mouse rests on a control. Headers that ask for it draw their
// captions near the section's edges. (Written here rather than as a style sheet: the first style
// sheet in a program costs milliseconds of the start.)
class ProgramStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return HoverHelpDelayMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        if (element == CE_HeaderLabel && header && widget && widget->property(CaptionsNearTheEdges).toBool()) {
            const int margin = pixelMetric(PM_HeaderMargin, option, widget);
            QStyleOptionHeader caption = *header;
            caption.rect.adjust(CaptionLeftPadding - margin, 0, margin, 0);
            QProxyStyle::drawControl(element, &caption, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // Icons of controls hidden at the start are made when first drawn (DeferredIcon.h).
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_LineEditClearButton) {
            QPointer<const QWidget> control(widget);
            QPointer<const ProgramStyle> self(this);  // a style set later deletes this one
            return DeferredIcon([self, icon, control] {
                return self ? self->QProxyStyle::standardIcon(icon, nullptr, control.data()) : QIcon();
            });
        }
        return QProxyStyle::standardIcon(icon, option, widget);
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

void PutHeaderCaptionsNearTheEdges(QHeaderView* header)
{
    header->setProperty(CaptionsNearTheEdges, true);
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
