// SPDX-License-Identifier: GPL-3.0-or-later
// Only a file is ever replaced: a file or a new path is written whole, "-" is standard output, a
// character device or a named pipe is written to directly and stays what it was, and a folder,
// a socket or a disk is refused with the reason; a file for its owner alone is never open to
// others. Device nodes are made in a folder of the test's own (root only), so that nothing of the
// machine's /dev is ever at stake.
#include "FileWriter.h"
#include "PathKind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

using namespace p7;

namespace {

const QByteArray Bytes("{\"kind\": \"XB\"}\n");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// A device node of the test's own, or nullopt where this user may not make one.
std::optional<QString> makeNode(const QString& path, mode_t type, unsigned major, unsigned minor)
{
    if (::mknod(QFile::encodeName(path).constData(), type | 0666, makedev(major, minor)) != 0)
        return std::nullopt;
    return path;
}

// A listening Unix socket at path; closed with the test.
struct SocketFile {
    explicit SocketFile(const QString& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), std::min<std::size_t>(name.size(), sizeof address.sun_path - 1));
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~SocketFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
    bool bound = false;
};

class FileWriter : public ::testing::Test {
protected:
    QString at(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(FileWriter, FilesAndNewPathsAreReplacedWhole)
{
    struct Case {
        const char* name;
        std::function<QString()> make;  // the path to write
    };
    const Case cases[] = {
        {"a new path", [&] { return at("new.json"); }},
        {"a file", [&] {
             QFile old(at("old.json"));
             EXPECT_TRUE(old.open(QIODevice::WriteOnly));
             old.write(QByteArray(4096, 'o'));  // longer than the new text: nothing of it may stay
             return old.fileName();
         }},
        {"a link to a file", [&] {
             QFile target(at("target.json"));
             EXPECT_TRUE(target.open(QIODevice::WriteOnly));
             target.write("old");
             EXPECT_TRUE(QFile::link(target.fileName(), at("link.json")));
             return at("link.json");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        EXPECT_EQ(WriteWholeFile(path, Bytes), std::nullopt);
        EXPECT_EQ(readAll(path), Bytes);
        EXPECT_EQ(KindOfPath(path), PathKind::Regular);
    }
    // The link is written through, not replaced by a file.
    EXPECT_TRUE(QFileInfo(at("link.json")).isSymLink());
    EXPECT_EQ(readAll(at("target.json")), Bytes);
    // Nothing written aside is left behind.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name),
              (QStringList{"link.json", "new.json", "old.json", "target.json"}));
}

// A backup holds sealed secrets: written for its owner alone, whatever the umask would let others
// have and whatever the file it replaces allowed them, while the usual write keeps both as they
// were. A device is written to and keeps its own permissions.
TEST_F(FileWriter, AnOwnerOnlyFileIsNeverOpenToOthers)
{
    struct PermissiveUmask {
        mode_t old = ::umask(0);
        ~PermissiveUmask() { ::umask(old); }
    } permissive;
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777u;
    };
    const auto openToAll = [&](const char* name) {
        QFile file(at(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'o'));
        file.close();
        EXPECT_EQ(::chmod(QFile::encodeName(file.fileName()).constData(), 0666), 0);
        return file.fileName();
    };
    const auto linkTo = [&](const char* name, const char* target) {
        EXPECT_TRUE(QFile::link(openToAll(target), at(name)));
        return at(name);
    };
    struct Case {
        const char* name;
        QString path;
        FileAccess access;
        mode_t mode;
    };
    std::vector<Case> cases = {
        {"a new path, owner only", at("new-secret.json"), FileAccess::OwnerOnly, 0600},
        {"a file open to all, owner only", openToAll("old-secret.json"), FileAccess::OwnerOnly, 0600},
        {"a link to a file open to all, owner only", linkTo("link-secret.json", "target-secret.json"),
         FileAccess::OwnerOnly, 0600},
        {"a new path as usual", at("new.json"), FileAccess::AsUsual, 0666},
        {"a file open to all as usual", openToAll("old.json"), FileAccess::AsUsual, 0666},
    };
    if (const auto null = makeNode(at("null"), S_IFCHR, 1, 3))
        cases.push_back({"a device, owner only", *null, FileAccess::OwnerOnly, 0666});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteWholeFile(c.path, Bytes, c.access), std::nullopt);
        EXPECT_EQ(modeOf(c.path), c.mode);
        if (KindOfPath(c.path) == PathKind::Regular)
            EXPECT_EQ(readAll(c.path), Bytes);
    }
    EXPECT_TRUE(QFileInfo(at("link-secret.json")).isSymLink());
}

TEST_F(FileWriter, APipeIsWrittenToAndStaysAPipe)
{
    const QString fifo = at("results.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The reader is there first, as "cat fifo &" would be.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(WriteWholeFile(fifo, Bytes), std::nullopt);
    QByteArray got(Bytes.size() + 16, '\0');
    const ssize_t n = ::read(reader, got.data(), got.size());
    ::close(reader);
    EXPECT_EQ(got.left(n > 0 ? n : 0), Bytes);
    EXPECT_EQ(KindOfPath(fifo), PathKind::Fifo);
}

TEST_F(FileWriter, ACharacterDeviceIsWrittenToAndStaysADevice)
{
    const auto null = makeNode(at("null"), S_IFCHR, 1, 3);
    const auto full = makeNode(at("full"), S_IFCHR, 1, 7);
    if (!null || !full)
        GTEST_SKIP() << "this user may not make device nodes";
    EXPECT_EQ(WriteWholeFile(*null, Bytes), std::nullopt);
    EXPECT_EQ(KindOfPath(*null), PathKind::CharacterDevice);
    // A device that takes nothing says so; it is never replaced by a file that would take it.
    const auto why = WriteWholeFile(*full, Bytes);
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->contains("No space left on device")) << why->toStdString();
    EXPECT_EQ(KindOfPath(*full), PathKind::CharacterDevice);
}

TEST_F(FileWriter, AnythingElseIsRefusedWithTheReason)
{
    const SocketFile socket(at("sock"));
    ASSERT_TRUE(socket.bound);
    struct Case {
        QString path;
        PathKind kind;
        const char* reason;
    };
    std::vector<Case> cases = {
        {dir_.path(), PathKind::Directory, "it is a folder"},
        {at("sock"), PathKind::Socket, "it is a socket"},
    };
    if (const auto disk = makeNode(at("disk"), S_IFBLK, 7, 250))
        cases.push_back({*disk, PathKind::BlockDevice, "it is a block device"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto why = WriteWholeFile(c.path, Bytes);
        ASSERT_TRUE(why);
        EXPECT_TRUE(why->startsWith(c.reason)) << why->toStdString();
        EXPECT_EQ(KindOfPath(c.path), c.kind);
    }
}

TEST_F(FileWriter, AFileThatCannotBeWrittenSaysWhyAndLeavesNothing)
{
    const auto why = WriteWholeFile(at("missing/profile.json"), Bytes);
    ASSERT_TRUE(why);
    EXPECT_FALSE(why->isEmpty());
    EXPECT_EQ(KindOfPath(at("missing")), PathKind::NotThere);
}

TEST_F(FileWriter, DashIsStandardOutput)
{
    ::testing::internal::CaptureStdout();
    const auto why = WriteWholeFile(QStringLiteral("-"), Bytes);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(why, std::nullopt);
    EXPECT_EQ(QByteArray::fromStdString(out), Bytes);
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("-")));
}
