// SPDX-License-Identifier: GPL-3.0-or-later
// The login a module keeps in its base block is the login every command must carry to reach it,
// a factory reset included. A command carries its login through PutTextField: spaces removed,
// zero-padded, cut to 6 bytes. A stored login those fields cannot reproduce locks the module out
// for good, so no block may store one.
#pragma once

#include <string_view>

namespace p7 {

// Whether a command's login field can carry exactly these stored bytes (GBK): at most 6 of them,
// no space (dropped from every command) and no zero byte (it ends the text, so what follows is
// a login nobody can type). A GBK character never has a zero or a space among its bytes, so a
// Chinese login is carried whole.
bool CommandsCarryLogin(std::string_view login);

}  // namespace p7
