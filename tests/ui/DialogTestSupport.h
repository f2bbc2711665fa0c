// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the secondary-window tests: the language table and program font the windows are
// made for, typing any text into a field, and the checks that nothing is cut off or overlapping.
#pragma once

#include "ProgramStyle.h"
#include "Unit_AppLang.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QStringList>

#include <gtest/gtest.h>

namespace uitest {

// The built-in table in English; the program font.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        p7::UseProgramFont();
        p7::InitBuiltInAppLang();
        p7::SetUiLanguage(p7::UiLanguage::English);
    }
    void TearDown() override { p7::FreeAppLang(); }
};

// Types text into the widget one character at a time, as a keyboard or input method would
// (QTest::keyClicks sends Latin-1 only).
inline void typeText(QWidget* widget, const QString& text)
{
    for (char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, one);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, one);
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// Every named control shows its whole text: one line within its width, a wrapped label within
// its height, a button's text beside its glyph.
inline void expectTextsFit(const QWidget* window, const QStringList& names)
{
    for (const QString& name : names) {
        const QWidget* w = window->findChild<QWidget*>(name);
        ASSERT_TRUE(w) << name.toStdString();
        const QFontMetrics fm = w->fontMetrics();
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            if (label->wordWrap())
                EXPECT_LE(label->heightForWidth(label->width()), label->height()) << name.toStdString();
            else
                EXPECT_LE(fm.horizontalAdvance(label->text()), label->width())
                    << name.toStdString() << ": " << label->text().toStdString();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            const int glyph = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            EXPECT_LE(fm.horizontalAdvance(button->text()) + glyph + 8, button->width())
                << name.toStdString() << ": " << button->text().toStdString();
        } else if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
            EXPECT_LE(fm.horizontalAdvance(group->title()) + 16, group->width()) << name.toStdString();
        }
    }
}

// The named controls lie inside the window's client area and none covers another.
inline void expectNoOverlaps(const QWidget* window, const QStringList& names)
{
    std::vector<std::pair<QString, QRect>> placed;
    for (const QString& name : names) {
        const QWidget* w = window->findChild<QWidget*>(name);
        ASSERT_TRUE(w) << name.toStdString();
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        EXPECT_TRUE(window->rect().contains(r)) << name.toStdString();
        for (const auto& [other, rect] : placed)
            EXPECT_FALSE(r.intersects(rect)) << name.toStdString() << " covers " << other.toStdString();
        placed.emplace_back(name, r);
    }
}

}  // namespace uitest
