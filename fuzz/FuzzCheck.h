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

// Properties that fail on a fault another change is fixing are checked only when this
// environment variable is set to 1 (scripts/fuzz.sh --all sets it); the regular runs skip them
// until that fix is in.
inline bool pendingPropertiesOn()
{
    static const bool on = [] {
        const char* v = std::getenv("P7_FUZZ_PENDING");
        return v && std::string_view(v) == "1";
    }();
    return on;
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
