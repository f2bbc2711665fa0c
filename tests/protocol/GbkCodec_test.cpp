// SPDX-License-Identifier: GPL-3.0-or-later
#include "GbkCodec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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

// What the codec takes and refuses is the same with iconv (Linux) and with code page 936
// (Windows): a byte sequence GBK cannot have fails, a stray byte of a lossy text alone is replaced.
TEST(GbkCodec, TheSameVerdictsOnEveryPlatform)
{
    const char* Euro = "\xE2\x82\xAC";
    const char* Bad = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string gbk;
        std::optional<std::string> utf8;
        std::string lossy;
    };
    const Case cases[] = {
        {"the euro sign, GBK's one single byte above ASCII", "\x80", Euro, Euro},
        {"0xFF starts nothing", "\xFF", std::nullopt, Bad},
        {"a trail byte below 0x40", "\x81\x20", std::nullopt, std::string(Bad) + " "},
        {"0x7F is no trail byte", "\xC4\x7F", std::nullopt, std::string(Bad) + "\x7F"},
        {"a lead byte alone at the end", "A\xC4", std::nullopt, std::string("A") + Bad},
        {"two characters and ASCII", "\xC4\xA3-\xBF\xE9", "\xE6\xA8\xA1-\xE5\x9D\x97",
         "\xE6\xA8\xA1-\xE5\x9D\x97"},
        {"a bad byte between two good characters", "\xC4\xA3\xFF\xBF\xE9", std::nullopt,
         std::string("\xE6\xA8\xA1") + Bad + "\xE5\x9D\x97"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
        EXPECT_EQ(GbkToUtf8Lossy(c.gbk), c.lossy);
        if (c.utf8) {
            EXPECT_EQ(Utf8ToGbk(*c.utf8), c.gbk);
        }
    }
    // UTF-8 that is not UTF-8: a lone continuation byte, a truncated sequence, an overlong form.
    for (const char* utf8 : {"\x80", "a\xE6\xA8", "\xC0\xAF"})
        EXPECT_EQ(Utf8ToGbk(utf8), std::nullopt) << utf8;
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
