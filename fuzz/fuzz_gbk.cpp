// SPDX-License-Identifier: GPL-3.0-or-later
// The GBK codec on any bytes, both ways: a valid GBK text decodes to UTF-8 that encodes back to
// the same bytes; a UTF-8 text with a GBK form encodes to GBK that decodes back to it; the lossy
// decoder never fails and agrees with the strict one where that succeeds.
#include "FuzzCheck.h"

#include "GbkCodec.h"

using namespace p7;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = p7fuzz::asText(p7fuzz::Input(data, size));

    const std::optional<std::string> utf8 = GbkToUtf8(bytes);
    const std::string lossy = GbkToUtf8Lossy(bytes);
    if (utf8) {
        FUZZ_CHECK(lossy == *utf8);
        FUZZ_CHECK(Utf8ToGbk(*utf8) == std::string(bytes));
    } else {
        FUZZ_CHECK(lossy.find("\xEF\xBF\xBD") != std::string::npos);
    }

    const std::optional<std::string> gbk = Utf8ToGbk(bytes);
    if (gbk)
        FUZZ_CHECK(GbkToUtf8(*gbk) == std::string(bytes));
    return 0;
}
