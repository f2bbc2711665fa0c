// SPDX-License-Identifier: GPL-3.0-or-later
// Byte arrays written as lists of numbers, as the examples give them.
#pragma once

#include "Unit_Public.h"

#include <initializer_list>

namespace p7test {

inline p7::Bytes bytes(std::initializer_list<int> values)
{
    p7::Bytes out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

}  // namespace p7test
