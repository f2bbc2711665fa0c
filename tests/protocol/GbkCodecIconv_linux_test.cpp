// SPDX-License-Identifier: GPL-3.0-or-later
// The GBK codec over iconv (Linux): it keeps its converters instead of opening one per call.
#include "GbkCodec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iconv.h>

using namespace p7;

// Every iconv_open of this test program passes here (linked with --wrap=iconv_open), so the
// tests can count how many converters the codec opens.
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
