// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX file calls: mkstemp (mode 0600), fsync and link(2), which never replaces an existing name.
// Windows needs none of this: DPAPI (CryptProtectData) protects the password there with the
// user's logon, and the key file goes away; short of that, CreateFileW with CREATE_NEW and a DACL
// for the user alone.
#include "SecretKeyFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace p7 {

namespace {

// Reads and creates a small key file so that its final name only ever gets a complete key.
// Creation writes a temporary file beside the target, flushes it to disk and then links it to the
// final name, which fails harmlessly if the name is already taken. Reading accepts just a regular
// file of the exact size. Descriptors are held by a small owner class, so early returns close
// them, and error texts are built from errno, so they must follow the failed call directly.
std::string failure(const std::string& what, const std::filesystem::path& path)
{
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// Owns one descriptor and cannot be copied, since two owners would close the same number twice.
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
    // For a written file, where close() may still report an error. The descriptor is given up
    // first, so the destructor does not close it again.
    bool closeChecked()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// write() may take fewer bytes than asked or be interrupted by a signal, so it goes on from where
// it stopped until all is written.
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

}  // namespace

KeyFileRead ReadKeyFile(const std::filesystem::path& file, unsigned char* key, std::size_t size,
                        std::string& error)
{
    // O_NOFOLLOW makes a symbolic link as the last part of the path fail to open, which counts as
    // Failed, not Missing.
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return KeyFileRead::Missing;
        error = failure("cannot open the key file", file);
        return KeyFileRead::Failed;
    }
    struct stat st {};
    // Asked of the open descriptor, not the path, so it is the very file read below.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(size)) {
        error = "the key file " + file.string() + " is damaged (not a file of " + std::to_string(size) + " bytes)";
        return KeyFileRead::Failed;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd.get(), key + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = failure("cannot read the key file", file);
            return KeyFileRead::Failed;
        }
        done += static_cast<std::size_t>(n);
    }
    return KeyFileRead::Ok;
}

// Written under a temporary name and linked into place.
bool CreateKeyFile(const std::filesystem::path& file, const unsigned char* key, std::size_t size,
                   std::string& error)
{
    const std::filesystem::path dir = file.parent_path();
    std::error_code ec;
    if (!dir.empty() && !std::filesystem::exists(dir, ec)) {
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            error = "cannot create the key folder " + dir.string() + ": " + ec.message();
            return false;
        }
        // Only a folder just made here is narrowed to its owner; an existing one keeps its mode.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    }
    // mkstemp() replaces the six X in place, so name then holds the real temporary path. It lies
    // in the same folder because link() cannot cross file systems.
    std::string name = file.string() + ".XXXXXX";
    Fd fd(::mkstemp(name.data()));  // mode 0600
    if (fd.get() < 0) {
        error = failure("cannot create the key file", file);
        return false;
    }
    // Flushed before the link, so that a crash cannot leave the final name on a key that never
    // reached the disk.
    const bool written = writeAll(fd.get(), key, size) && ::fsync(fd.get()) == 0;
    if (!written || !fd.closeChecked()) {
        error = failure("cannot write the key file", file);
        ::unlink(name.c_str());
        return false;
    }
    // EEXIST means another process got there first: its key stays, this one is dropped with the
    // temporary name, and the result is still true.
    if (::link(name.c_str(), file.c_str()) != 0 && errno != EEXIST) {
        error = failure("cannot create the key file", file);
        ::unlink(name.c_str());
        return false;
    }
    ::unlink(name.c_str());
    return true;
}

}  // namespace p7
