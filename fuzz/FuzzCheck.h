// SPDX-License-Identifier: GPL-3.0-or-later
// What every fuzz target shares: a check that stops the run with the broken property named (the
// fuzzer then keeps the input as a finding), and switches for properties that are kept out of
// the regular runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

namespace p7fuzz {

using Input = std::span<const std::uint8_t>;

[[noreturn]] inline void fail(const char* property, const char* file, int line)
{
    std::fprintf(stderr, "\nbroken property: %s (%s:%d)\n", property, file, line);
    std::abort();
}

inline std::string_view asText(Input bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace p7fuzz

#define FUZZ_CHECK(cond)                                      \
    do {                                                      \
        if (!(cond))                                          \
            ::p7fuzz::fail(#cond, __FILE__, __LINE__);        \
    } while (0)
