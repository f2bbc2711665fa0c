#include "GbkCodec.h"

#include <gtest/gtest.h>

using namespace p7;

TEST(GbkCodec, RoundTripsChinese)
{
    const std::string utf8 = "\xE6\xA8\xA1\xE5\x9D\x97";  // 模块
    const std::string gbk = "\xC4\xA3\xBF\xE9";
    EXPECT_EQ(Utf8ToGbk(utf8), gbk);
    EXPECT_EQ(GbkToUtf8(gbk), utf8);
    EXPECT_EQ(GbkToUtf8("plain ASCII"), "plain ASCII");
    EXPECT_EQ(GbkToUtf8(""), "");
}

TEST(GbkCodec, BadInputIsAnErrorOrReplaced)
{
    EXPECT_EQ(GbkToUtf8("ab\xC4"), std::nullopt);       // a truncated double-byte character
    EXPECT_EQ(Utf8ToGbk("\xF0\x9F\x98\x80"), std::nullopt);  // an emoji has no GBK form
    EXPECT_EQ(GbkToUtf8Lossy("ab\xC4"), "ab\xEF\xBF\xBD");
    EXPECT_EQ(GbkToUtf8Lossy("\xFF" "A"), "\xEF\xBF\xBD" "A");
}
