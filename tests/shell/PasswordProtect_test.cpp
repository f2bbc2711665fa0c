// SPDX-License-Identifier: GPL-3.0-or-later
// The protected password: what Protect gives opens again with the same key, and any other text,
// the empty value of a hand-edited file included, is refused without touching libsodium's
// buffers wrongly (the sanitized build aborts on a null buffer).
#include "PasswordProtect.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class PasswordProtectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        std::string error;
        key = p7::TSecretKey::LoadOrCreate(std::filesystem::path(dir.path().toStdString()) / "k.key",
                                           error);
        ASSERT_TRUE(key) << error;
    }
    QTemporaryDir dir;
    std::optional<p7::TSecretKey> key;
};

TEST_F(PasswordProtectTest, ProtectedTextsOpenAgain)
{
    const std::string plains[] = {"", "a", "admin", std::string(300, 'x'), std::string("\0z", 2)};
    for (const std::string& plain : plains) {
        const auto text = key->Protect(plain);
        ASSERT_TRUE(text);
        if (plain.size() > 2) {
            EXPECT_EQ(text->find(plain), std::string::npos) << "never in the clear";
        }
        EXPECT_EQ(key->Unprotect(*text), plain);
    }
}

TEST_F(PasswordProtectTest, OtherTextsAreRefused)
{
    const std::string good = key->Protect("admin").value();
    std::string tampered = good;
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    const std::string cases[] = {
        "",                            // an empty value in the file
        "=",                           // padding alone
        "not base64!",                 // not base64
        "AAAA",                        // three bytes: shorter than a nonce and a tag
        std::string(56, 'A'),          // 42 zero bytes: long enough, never protected
        good.substr(0, good.size() - 4),  // cut
        tampered,                      // changed
        good + "AAAA",                 // longer
    };
    for (const std::string& text : cases)
        EXPECT_EQ(key->Unprotect(text), std::nullopt) << '"' << text << '"';
    EXPECT_EQ(key->Unprotect(std::string_view()), std::nullopt);
}

}  // namespace
