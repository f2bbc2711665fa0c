// SPDX-License-Identifier: GPL-3.0-or-later
#include "GbkCodec.h"

#include <cerrno>
#include <iconv.h>

namespace p7 {

namespace {

constexpr const char* Gbk = "GBK";
constexpr const char* Utf8 = "UTF-8";
constexpr const char* Replacement = "\xEF\xBF\xBD";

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


}  // namespace p7
