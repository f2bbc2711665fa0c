// SPDX-License-Identifier: GPL-3.0-or-later
#include "OwnCaptions.h"

#include "UiText.h"
#include "TextTable.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QWidget>

namespace p7 {

namespace {

// Keyed by the control: "lang_" + its objectName, as the captions of the built-in table.
struct OwnCaption {
    const char* id;
    const char* cn;
    const char* en;
};

// The option boxes keep their English names in English: the module's manual uses them.
constexpr OwnCaption Captions[] = {
    {"chk_Reset", "断线重启", "Reset"},      {"rzchckbx_Reset", "断线重启", "Reset"},
    {"chk_Link", "连接指示", "Link"},        {"rzchckbx_Link", "连接指示", "Link"},
    {"chk_Index", "连接索引", "Index"},      {"rzchckbx_Index", "连接索引", "Index"},
};

constexpr TextTable<Captions> Table("");

// The table gives the Language menu its English name in both languages; a language file that
// names it otherwise is followed.
constexpr const char* TableLanguageMenu = "Language";
constexpr const char* ChineseLanguageMenu = "语言";

void setCaption(QObject* control, const QString& text)
{
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* action = qobject_cast<QAction*>(control))
        action->setText(text);
    else if (auto* menu = qobject_cast<QMenu*>(control))
        menu->setTitle(text);
}

}  // namespace

void ApplyOwnCaptions(QWidget* root)
{
    const bool chinese = TextsInChinese();
    for (const OwnCaption& c : Captions)
        for (QObject* control : root->findChildren<QObject*>(QString::fromLatin1(c.id)))
            setCaption(control, Table.text(c.id, chinese));
    if (chinese && langText("lang_Menu_Lang") == QLatin1String(TableLanguageMenu))
        for (QObject* control : root->findChildren<QObject*>(QStringLiteral("mni_Lang")))
            setCaption(control, QString::fromUtf8(ChineseLanguageMenu));
}

TextTableView ownCaptionTable()
{
    return Table.view();
}

}  // namespace p7
