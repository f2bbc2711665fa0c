// SPDX-License-Identifier: GPL-3.0-or-later
// Per-user protection of a stored secret: libsodium's secretbox under a random key that only this
// user can read (a 0600 file in the user's config folder). The protected text is base64 of
// nonce + ciphertext, fit for an INI value.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace p7 {

inline constexpr const char* SecretKeyFileName = "p7config.key";

class TSecretKey {
public:
    // Reads the key file, creating it (mode 0600, and its folder 0700) when it does not exist.
    // An unreadable or damaged key file is an error, never silently replaced.
    [[nodiscard]] static std::optional<TSecretKey> LoadOrCreate(const std::filesystem::path& keyFile,
                                                                std::string& error);

    [[nodiscard]] std::optional<std::string> Protect(std::string_view plain) const;
    // Nullopt for a text that is not base64 or was not protected with this key.
    [[nodiscard]] std::optional<std::string> Unprotect(std::string_view text) const;

    TSecretKey(const TSecretKey& other) = default;
    TSecretKey& operator=(const TSecretKey& other) = default;
    ~TSecretKey();

    static constexpr std::size_t KeyBytes = 32;

private:
    TSecretKey() = default;
    std::array<unsigned char, KeyBytes> key_{};
};

}  // namespace p7
