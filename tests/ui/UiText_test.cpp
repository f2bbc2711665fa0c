// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiText.h"

#include "Unit_AppLang.h"

#include <gtest/gtest.h>

using namespace p7;

TEST(UiText, TableTextsAndGbkFields)
{
    // langText() reads this table, so it is built first and freed once the language checks are
    // done.
    InitBuiltInAppLang();
    SetUiLanguage(UiLanguage::English);
    EXPECT_EQ(langText("lang_btn_ComSet"), "Save Config");
    SetUiLanguage(UiLanguage::Chinese);
    EXPECT_EQ(langText("lang_btn_ComSet"), QString::fromUtf8("保存参数"));
    FreeAppLang();

    EXPECT_EQ(fromGbk("\xC4\xE3\xBA\xC3"), QString::fromUtf8("你好"));
    EXPECT_EQ(fromGbk("XB module 01"), "XB module 01");
    // The explicit length 4 keeps the zero byte; a plain literal would end after "ab".
    EXPECT_EQ(fromGbk(std::string("ab\0c", 4)), QString::fromLatin1("ab\0c", 4));
    // One single-byte and one double-byte character: three bytes become two characters.
    EXPECT_EQ(fromGbk("A\xC4\xE3"), QString::fromUtf8("A你"));
    EXPECT_EQ(fromGbk("A\xFF"), QString::fromUtf8("A\xEF\xBF\xBD"));  // not GBK
    EXPECT_EQ(toGbk(QString::fromUtf8("你好")), std::optional<std::string>("\xC4\xE3\xBA\xC3"));
    EXPECT_FALSE(toGbk(QString::fromUtf8("\xF0\x9F\x98\x80")));  // no GBK form
}
