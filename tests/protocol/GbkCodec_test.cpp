// SPDX-License-Identifier: GPL-3.0-or-later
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

// Every iconv_open of this test program passes here (linked with --wrap=iconv_open), so the
// tests can count how many converters the codec opens.
#include <atomic>
#include <iconv.h>
#include <thread>
#include <vector>

namespace {
std::atomic<int> convertersOpened{0};
}

extern "C" iconv_t __real_iconv_open(const char* to, const char* from);
extern "C" iconv_t __wrap_iconv_open(const char* to, const char* from)
{
    ++convertersOpened;
    return __real_iconv_open(to, from);
}

TEST(GbkCodec, KeepsItsConvertersOpen)
{
    // The first calls on this thread may open one converter per direction; the rest reuse them.
    (void)GbkToUtf8("x");
    (void)Utf8ToGbk("x");
    const int before = convertersOpened;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(GbkToUtf8("\xC4\xA3\xBF\xE9"), "\xE6\xA8\xA1\xE5\x9D\x97");
        ASSERT_EQ(Utf8ToGbk("\xE6\xA8\xA1\xE5\x9D\x97"), "\xC4\xA3\xBF\xE9");
        ASSERT_EQ(GbkToUtf8Lossy("ab\xC4"), "ab\xEF\xBF\xBD");
    }
    EXPECT_EQ(convertersOpened - before, 0);
}

TEST(GbkCodec, AKeptConverterStartsCleanAfterAFailure)
{
    // A conversion that stopped in the middle of a character must not leave half of it behind
    // for the next one.
    EXPECT_EQ(GbkToUtf8("ab\xC4"), std::nullopt);
    EXPECT_EQ(GbkToUtf8("\xA3\xBF\xE9"), std::nullopt);
    EXPECT_EQ(GbkToUtf8("A"), "A");
    EXPECT_EQ(GbkToUtf8("\xC4\xA3"), "\xE6\xA8\xA1");
}

TEST(GbkCodec, ThreadsConvertAtTheSameTime)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&wrong] {
            for (int i = 0; i < 2000; ++i) {
                if (GbkToUtf8("\xC4\xA3\xBF\xE9 x") != "\xE6\xA8\xA1\xE5\x9D\x97 x"
                    || Utf8ToGbk("\xE6\xA8\xA1 y") != "\xC4\xA3 y")
                    ++wrong;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong, 0);
}
