// SPDX-License-Identifier: GPL-3.0-or-later
// Run by CTest once with a Chinese and once with an English locale (see CMakeLists.txt).
#include "Unit_Baselang.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(SystemLanguage, FollowsTheLocaleOfTheEnvironment)
{
    const char* expected = std::getenv("P7_EXPECT_SYSTEM_CHINESE");
    ASSERT_NE(expected, nullptr) << "run through CTest, which sets the locale and the expectation";
    EXPECT_EQ(p7::TLangList::IsSystemChinese(), std::string(expected) == "1");
}

TEST(SystemLanguage, OnlyANameWrittenInChineseCounts)
{
    EXPECT_TRUE(p7::LanguageNameIsChinese("简体中文"));
    EXPECT_TRUE(p7::LanguageNameIsChinese("繁體中文"));
    EXPECT_TRUE(p7::LanguageNameIsChinese("中文"));
    EXPECT_FALSE(p7::LanguageNameIsChinese("Chinese"));
    EXPECT_FALSE(p7::LanguageNameIsChinese("Chinese (Simplified)"));
    EXPECT_FALSE(p7::LanguageNameIsChinese("日本語"));
    EXPECT_FALSE(p7::LanguageNameIsChinese(""));
}

}  // namespace
