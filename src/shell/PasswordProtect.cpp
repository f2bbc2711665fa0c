// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordProtect.h"

#include "SecretKeyFile.h"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace p7 {

// Keeps short secrets as text: each is encrypted and authenticated with libsodium under one key,
// then written as base64. LoadOrCreate() is the way to a first key, and it initialises the library
// before anything else, so Protect() and Unprotect() can rely on that. Both use the same layout,
// nonce first, then the box with its authentication tag. The key size is checked here because the
// header states it without including libsodium.
static_assert(TSecretKey::KeyBytes == crypto_secretbox_KEYBYTES);

namespace {

constexpr int Base64Variant = sodium_base64_VARIANT_ORIGINAL;

bool sodiumReady(std::string& error)
{
    // A static, so the library is initialised once and later calls reuse the result.
    static const int rc = sodium_init();  // 1 when already done: also fine
    if (rc < 0) {
        error = "libsodium could not be initialised";
        return false;
    }
    return true;
}

}  // namespace

std::optional<TSecretKey> TSecretKey::LoadOrCreate(const std::filesystem::path& keyFile,
                                                   std::string& error)
{
    if (!sodiumReady(error))
        return std::nullopt;
    TSecretKey key;
    KeyFileRead outcome = ReadKeyFile(keyFile, key.key_.data(), KeyBytes, error);
    // Only a missing file leads to a new key. Any other failure falls through to the nullopt below
    // and leaves the file alone.
    if (outcome == KeyFileRead::Missing) {
        std::array<unsigned char, KeyBytes> fresh{};
        randombytes_buf(fresh.data(), fresh.size());
        const bool created = CreateKeyFile(keyFile, fresh.data(), fresh.size(), error);
        // Wiped whether or not the file was created; the key in use is the one read back.
        sodium_memzero(fresh.data(), fresh.size());
        if (!created)
            return std::nullopt;
        // Read back: another process may have created it first, and its key is the one.
        outcome = ReadKeyFile(keyFile, key.key_.data(), KeyBytes, error);
    }
    if (outcome != KeyFileRead::Ok)
        return std::nullopt;
    return key;
}

std::optional<std::string> TSecretKey::Protect(std::string_view plain) const
{
    // Nonce (24 bytes), tag (16) and as many bytes as the plain text: 7 bytes make a box of 47,
    // which is 64 characters of base64.
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES
                                   + plain.size());
    unsigned char* nonce = box.data();
    // A fresh nonce for each call, as secretbox must not use one twice with the same key. The same
    // text therefore gives a different result each time.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    if (crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                              nonce, key_.data())
        != 0)
        return std::nullopt;
    std::string text(sodium_base64_encoded_len(box.size(), Base64Variant), '\0');
    sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), Base64Variant);
    // The encoded length counts the closing zero byte, which must not end up in the string: 65
    // becomes 64.
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::optional<std::string> TSecretKey::Unprotect(std::string_view text) const
{
    // An empty text (an empty value in the file) holds nothing, and libsodium must not be
    // handed the null buffer an empty vector has.
    if (text.empty())
        return std::nullopt;
    // Decoding never yields more bytes than there are characters, so this is room enough.
    std::vector<unsigned char> box(text.size());
    std::size_t boxLen = 0;
    if (sodium_base642bin(box.data(), box.size(), text.data(), text.size(), nullptr, &boxLen,
                          nullptr, Base64Variant)
        != 0)
        return std::nullopt;
    // Keeps the subtractions below from wrapping around. A box of exactly 40 bytes passes and
    // stands for an empty plain text.
    if (boxLen < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    const unsigned char* nonce = box.data();
    const unsigned char* cipher = nonce + crypto_secretbox_NONCEBYTES;
    const std::size_t cipherLen = boxLen - crypto_secretbox_NONCEBYTES;
    std::string plain(cipherLen - crypto_secretbox_MACBYTES, '\0');
    // The tag is checked before anything is decrypted, so a wrong key or a single changed byte
    // fails here instead of giving garbage.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), cipher,
                                   cipherLen, nonce, key_.data())
        != 0)
        return std::nullopt;
    return plain;
}

TSecretKey::~TSecretKey()
{
    sodium_memzero(key_.data(), key_.size());
}

}  // namespace p7
