// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordProtect.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace p7 {

static_assert(TSecretKey::KeyBytes == crypto_secretbox_KEYBYTES);

namespace {

constexpr int Base64Variant = sodium_base64_VARIANT_ORIGINAL;

bool sodiumReady(std::string& error)
{
    static const int rc = sodium_init();  // 1 when already done: also fine
    if (rc < 0) {
        error = "libsodium could not be initialised";
        return false;
    }
    return true;
}

std::string failure(const std::string& what, const std::filesystem::path& path)
{
    return what + " " + path.string() + ": " + std::strerror(errno);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool closeChecked()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

enum class ReadOutcome { Ok, Missing, Failed };

ReadOutcome readKey(const std::filesystem::path& file, unsigned char* key, std::string& error)
{
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return ReadOutcome::Missing;
        error = failure("cannot open the key file", file);
        return ReadOutcome::Failed;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)
        || st.st_size != static_cast<off_t>(TSecretKey::KeyBytes)) {
        error = "the key file " + file.string() + " is damaged (not a file of "
                + std::to_string(TSecretKey::KeyBytes) + " bytes)";
        return ReadOutcome::Failed;
    }
    std::size_t done = 0;
    while (done < TSecretKey::KeyBytes) {
        const ssize_t n = ::read(fd.get(), key + done, TSecretKey::KeyBytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = failure("cannot read the key file", file);
            return ReadOutcome::Failed;
        }
        done += static_cast<std::size_t>(n);
    }
    return ReadOutcome::Ok;
}

bool writeAll(int fd, const unsigned char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Written under a temporary name and linked into place, so a second process never reads a half
// key and a key that appeared meanwhile is never replaced.
bool createKey(const std::filesystem::path& file, std::string& error)
{
    const std::filesystem::path dir = file.parent_path();
    std::error_code ec;
    if (!dir.empty() && !std::filesystem::exists(dir, ec)) {
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            error = "cannot create the key folder " + dir.string() + ": " + ec.message();
            return false;
        }
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    }
    std::string name = file.string() + ".XXXXXX";
    Fd fd(::mkstemp(name.data()));  // mode 0600
    if (fd.get() < 0) {
        error = failure("cannot create the key file", file);
        return false;
    }
    std::array<unsigned char, TSecretKey::KeyBytes> key{};
    randombytes_buf(key.data(), key.size());
    const bool written = writeAll(fd.get(), key.data(), key.size()) && ::fsync(fd.get()) == 0;
    sodium_memzero(key.data(), key.size());
    if (!written || !fd.closeChecked()) {
        error = failure("cannot write the key file", file);
        ::unlink(name.c_str());
        return false;
    }
    if (::link(name.c_str(), file.c_str()) != 0 && errno != EEXIST) {
        error = failure("cannot create the key file", file);
        ::unlink(name.c_str());
        return false;
    }
    ::unlink(name.c_str());
    return true;
}

}  // namespace

std::optional<TSecretKey> TSecretKey::LoadOrCreate(const std::filesystem::path& keyFile,
                                                   std::string& error)
{
    if (!sodiumReady(error))
        return std::nullopt;
    TSecretKey key;
    ReadOutcome outcome = readKey(keyFile, key.key_.data(), error);
    if (outcome == ReadOutcome::Missing) {
        if (!createKey(keyFile, error))
            return std::nullopt;
        outcome = readKey(keyFile, key.key_.data(), error);
    }
    if (outcome != ReadOutcome::Ok)
        return std::nullopt;
    return key;
}

std::optional<std::string> TSecretKey::Protect(std::string_view plain) const
{
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES
                                   + plain.size());
    unsigned char* nonce = box.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    if (crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                              nonce, key_.data())
        != 0)
        return std::nullopt;
    std::string text(sodium_base64_encoded_len(box.size(), Base64Variant), '\0');
    sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), Base64Variant);
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::optional<std::string> TSecretKey::Unprotect(std::string_view text) const
{
    // An empty text (an empty value in the file) holds nothing, and libsodium must not be
    // handed the null buffer an empty vector has.
    if (text.empty())
        return std::nullopt;
    std::vector<unsigned char> box(text.size());
    std::size_t boxLen = 0;
    if (sodium_base642bin(box.data(), box.size(), text.data(), text.size(), nullptr, &boxLen,
                          nullptr, Base64Variant)
        != 0)
        return std::nullopt;
    if (boxLen < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    const unsigned char* nonce = box.data();
    const unsigned char* cipher = nonce + crypto_secretbox_NONCEBYTES;
    const std::size_t cipherLen = boxLen - crypto_secretbox_NONCEBYTES;
    std::string plain(cipherLen - crypto_secretbox_MACBYTES, '\0');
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
