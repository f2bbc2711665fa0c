// SPDX-License-Identifier: GPL-3.0-or-later
// The module's stored login against what a command's login field can carry: the rule is checked
// against PutTextField itself, byte by byte, and by examples.
#include "StoredLogin.h"

#include "ParamLayout.h"
#include "UdpDatagrams.h"
#include "Unit_ProFun.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace p7;

namespace {

// Whether a command built with this login as its text reaches a module that stores it: the
// command's bytes equal the stored field's, and the stored field reads back as the same text.
bool commandReachesModule(const std::string& login)
{
    if (login.size() > std::size_t(layout::BaseLoginLen))
        return false;
    std::array<std::uint8_t, layout::BaseLoginLen> stored{};
    TextToBytes(login, stored);
    std::array<std::uint8_t, udp::LoginFieldLen> sent{};
    PutTextField(sent, login, 0, udp::LoginFieldLen);
    return stored == sent && BytesToText(stored, layout::BaseLoginLen) == login;
}

}  // namespace

TEST(StoredLogin, EveryByteIsJudgedAsACommandCarriesIt)
{
    for (int b = 0; b < 256; ++b) {
        for (const std::string& login : {std::string(1, char(b)), "a" + std::string(1, char(b)) + "c"}) {
            SCOPED_TRACE(b);
            EXPECT_EQ(CommandsCarryLogin(login), commandReachesModule(login));
        }
    }
}

TEST(StoredLogin, Examples)
{
    const struct {
        std::string login;
        bool carried;
    } cases[] = {
        {"", true},
        {"admin6", true},
        {"\xD3\xC3\xBB\xA7", true},  // GBK 用户: no byte of a GBK character is a space or zero
        {"ab cd", false},
        {" admin", false},
        {"admin ", false},
        {std::string("ab\0cd", 5), false},
        {"1234567", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        EXPECT_EQ(CommandsCarryLogin(c.login), c.carried);
        EXPECT_EQ(commandReachesModule(c.login), c.carried);
    }
}
