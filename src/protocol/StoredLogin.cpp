// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoredLogin.h"

#include "UdpDatagrams.h"

namespace p7 {

// Accepts a login of at most 6 bytes, empty included, that holds no space or zero byte.
bool CommandsCarryLogin(std::string_view login)
{
    // The explicit length 2 keeps the zero byte, where the one-argument constructor would stop.
    constexpr std::string_view NotCarried(" \0", 2);
    return login.size() <= udp::LoginFieldLen && login.find_first_of(NotCarried) == std::string_view::npos;
}

}  // namespace p7
