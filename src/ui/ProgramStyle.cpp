#include "ProgramStyle.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPalette>

namespace p7 {

void UseProgramFont()
{
    // WenQuanYi Micro Hei stands in for the layouts' SimSun; both carry the Chinese texts.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(12);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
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
