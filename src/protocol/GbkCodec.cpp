// SPDX-License-Identifier: GPL-3.0-or-later
#include "GbkCodec.h"

// Linux converts with glibc's iconv; Windows with its code-page 936 converter (GBK).
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace p7 {

namespace {

constexpr const char* Replacement = "\xEF\xBF\xBD";

}  // namespace

#ifdef _WIN32

namespace {

constexpr UINT GbkCodePage = 936;

// Bytes of codePage to UTF-16; empty optional when a byte sequence is not valid there.
std::optional<std::wstring> toWide(UINT codePage, std::string_view input)
{
    if (input.empty())
        return std::wstring();
    const int inLen = static_cast<int>(input.size());
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, input.data(), inLen, nullptr, 0);
    if (n <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, input.data(), inLen, wide.data(), n) != n)
        return std::nullopt;
    return wide;
}

// UTF-16 to codePage; empty optional when a character has no form there (the converter would
// put its default character in its place).
std::optional<std::string> fromWide(UINT codePage, const std::wstring& wide)
{
    if (wide.empty())
        return std::string();
    const int inLen = static_cast<int>(wide.size());
    // UTF-8 takes neither flags nor a default-character report; every UTF-16 text has a form.
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
    const int n = WideCharToMultiByte(codePage, flags, wide.data(), inLen, nullptr, 0, nullptr, usedDefaultOut);
    if (n <= 0 || usedDefault)
        return std::nullopt;
    std::string out(static_cast<std::size_t>(n), '\0');
    if (WideCharToMultiByte(codePage, flags, wide.data(), inLen, out.data(), n, nullptr, usedDefaultOut) != n ||
        usedDefault)
        return std::nullopt;
    return out;
}

std::optional<std::string> convert(UINT from, UINT to, std::string_view input)
{
    const auto wide = toWide(from, input);
    return wide ? fromWide(to, *wide) : std::nullopt;
}

// GBK's shape: ASCII, the euro sign 0x80, or a lead byte 0x81-0xFE with a trail byte 0x40-0x7E
// or 0x80-0xFE. Checked first so that a broken sequence fails here as it does with iconv, whatever
// a Windows version's table maps a stray byte to (some map 0xFF into the private use area).
bool gbkShaped(std::string_view gbk)
{
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        const auto b = static_cast<unsigned char>(gbk[i]);
        if (b <= 0x80)
            continue;
        if (b == 0xFF || i + 1 >= gbk.size())
            return false;
        const auto trail = static_cast<unsigned char>(gbk[++i]);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF)
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> GbkToUtf8(std::string_view gbk)
{
    if (!gbkShaped(gbk))
        return std::nullopt;
    return convert(GbkCodePage, CP_UTF8, gbk);
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8)
{
    return convert(CP_UTF8, GbkCodePage, utf8);
}

std::string GbkToUtf8Lossy(std::string_view gbk)
{
    if (auto whole = GbkToUtf8(gbk))
        return *whole;
    // Character by character, as iconv does it: a byte that starts no valid character becomes
    // U+FFFD and only that byte is skipped, so the next one may start a character.
    std::string out;
    std::size_t i = 0;
    while (i < gbk.size()) {
        const auto byte = static_cast<unsigned char>(gbk[i]);
        if (byte < 0x80) {
            out += gbk[i++];
            continue;
        }
        if (i + 1 < gbk.size()) {
            if (auto pair = GbkToUtf8(gbk.substr(i, 2))) {
                out += *pair;
                i += 2;
                continue;
            }
        }
        if (auto single = GbkToUtf8(gbk.substr(i, 1)))
            out += *single;
        else
            out += Replacement;
        ++i;
    }
    return out;
}

#else  // iconv

namespace {

constexpr const char* Gbk = "GBK";
constexpr const char* Utf8 = "UTF-8";

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input; with replace, a bad input byte becomes U+FFFD and is skipped.
    std::optional<std::string> run(std::string_view input, bool replace)
    {
        if (!valid())
            return std::nullopt;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // a kept converter starts clean
        std::string out;
        out.reserve(input.size() + input.size() / 2);
        char buffer[256];
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, outPtr);
            if (rc != static_cast<std::size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            if (!replace)
                return std::nullopt;
            out += Replacement;  // EILSEQ or a truncated sequence at the end
            ++in;
            --inLeft;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t cd_;
};

// Opening a converter costs far more than most conversions (a settings line, a datagram's name),
// so each thread keeps one per direction for its lifetime. An iconv descriptor must not be used
// by two threads at once; thread_local keeps tests and fuzzers that convert in parallel safe.
Converter& fromGbk()
{
    thread_local Converter converter(Utf8, Gbk);
    return converter;
}

Converter& toGbk()
{
    thread_local Converter converter(Gbk, Utf8);
    return converter;
}

}  // namespace

std::optional<std::string> GbkToUtf8(std::string_view gbk)
{
    return fromGbk().run(gbk, false);
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8)
{
    return toGbk().run(utf8, false);
}

std::string GbkToUtf8Lossy(std::string_view gbk)
{
    return fromGbk().run(gbk, true).value_or(std::string());
}

#endif

}  // namespace p7
