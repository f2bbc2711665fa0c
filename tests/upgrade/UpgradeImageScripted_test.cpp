// SPDX-License-Identifier: GPL-3.0-or-later
// The image an attempt serves, against the engine on loopback: read whole before the wake, so
// that a file changed during the transfer changes nothing sent; refused before the wake when it
// is no regular file or cannot be served whole; described without starting anything.
#include "ScriptedFixture.h"

#include <QCryptographicHash>
#include <QDir>

#include <sys/stat.h>

#include <functional>

using namespace p7;
using namespace p7test;

namespace {

// The image is read whole before the wake and served from memory: a file rewritten, cut short,
// replaced or removed after the first block changes nothing the module receives.
TEST_F(UpgradeScripted, TheModuleGetsTheImageAsItWasWhenTheAttemptBegan)
{
    constexpr int Payload = 5 * 512 + 100;  // blocks 1 to 5 full, block 6 the final one
    const QString path = dir.filePath("image.bin");
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"rewritten in place", [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(4);
             f.write(QByteArray(Payload, '\x5A'));
         }},
        {"cut short", [&] { ASSERT_TRUE(QFile::resize(path, 700)); }},
        {"replaced by another file", [&] {
             const QString other = image(Payload, Tag, "other.bin", 7);
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::rename(other, path));
         }},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(path)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image(Payload);
        QFile original(path);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        original.close();
        UpgradeEngine engine(UpgradeTimings{5000, 1000, 3});
        module.attach(engine);
        Record record(engine);
        ASSERT_EQ(engine.start(target(path)), UpgradeStart::Started);
        QByteArray received;
        module.fetchUpTo(1, &received);
        c.change();
        module.fetchFrom(2, 6, &received);
        ASSERT_TRUE(record.verdictWithin(2000));
        EXPECT_EQ(record.verdicts, std::vector<UpgradeVerdict>{UpgradeVerdict::Succeeded});
        const QByteArray digest = QCryptographicHash::hash(Tag + received, QCryptographicHash::Sha256);
        EXPECT_EQ(digest, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
        ASSERT_TRUE(engine.image());
        EXPECT_EQ(engine.image()->sha256, digest);
        engine.exit();
    }
}

// A file that cannot be served whole is refused before any port is bound or the module woken,
// with its path and why: over 32 MiB (a sparse file; refused before it is read), exactly 32 MiB
// (more blocks than 16 bits number), only its tag, or not there.
TEST_F(UpgradeScripted, AnImageThatCannotBeServedWholeIsRefusedBeforeTheWake)
{
    const QString huge = dir.filePath("huge.bin"), full = dir.filePath("full.bin");
    for (const auto& [path, size] : {std::pair{huge, MaxImageBytes + 1}, std::pair{full, MaxImageBytes}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(Tag) == 4 && f.resize(size));
    }
    struct Case {
        const char* name;
        QString path;
        const char* why;
    };
    const Case cases[] = {
        {"over 32 MiB", huge, "more than the 32 MiB"},
        {"exactly 32 MiB", full, "65536 blocks of 512 bytes, at most 65535"},
        {"only its tag", image(0), "holds no firmware after its 4-byte hardware tag"},
        {"missing", dir.filePath("missing.bin"), "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpgradeEngine engine;
        module.attach(engine);
        Record record(engine);
        EXPECT_EQ(engine.start(target(c.path)), UpgradeStart::Started);
        EXPECT_EQ(record.verdicts, std::vector<UpgradeVerdict>{UpgradeVerdict::Failed});
        EXPECT_FALSE(record.statuses.contains(upgradekey::Searching));
        ASSERT_FALSE(record.details.isEmpty());
        EXPECT_TRUE(record.details.back().contains(c.path)) << record.details.back().toStdString();
        EXPECT_TRUE(record.details.back().contains(QLatin1String(c.why))) << record.details.back().toStdString();
        EXPECT_FALSE(engine.image());
        EXPECT_TRUE(endpointsClosed());
    }
    EXPECT_FALSE(module.wokenWithin(200));
}

// What identifies an image, read without starting anything: size, tag and SHA-256.
TEST(UpgradeImageLoad, DescribesTheImageWithoutStartingAnything)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("fw.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(QByteArray("XC01") + QByteArray(1000, 'x')) == 1004);
    file.close();
    const ImageLoad load = loadUpgradeImage(file.fileName());
    ASSERT_TRUE(load.ok()) << load.error.toStdString();
    EXPECT_EQ(load.image->size, 1004);
    EXPECT_EQ(load.image->tag, "XC01");
    EXPECT_EQ(load.image->blockCount(), 2);
    // sha256sum of the same 1004 bytes
    EXPECT_EQ(load.image->sha256Hex(), "d6fb633b77952c7c52aeebfc6a3e3c0f37022615cf59f77400b9715d86ca6e4e");
    EXPECT_EQ(imageLoadText(load, false), "1004 bytes, hardware tag XC01, SHA-256 d6fb633b77952c7c52aeebfc6a3e3c0f37022615cf59f77400b9715d86ca6e4e");
    EXPECT_EQ(imageLoadText(load, true), QString::fromUtf8("1004 字节，硬件标签 XC01，SHA-256 d6fb633b77952c7c52aeebfc6a3e3c0f37022615cf59f77400b9715d86ca6e4e"));
}


// Only a regular file is opened: a named pipe would block the event loop in open() until some
// writer came. Refused before any port is bound or the module woken, with the path and what it is.
TEST_F(UpgradeScripted, AnImageThatIsNoRegularFileIsRefusedBeforeTheWake)
{
    const QString pipe = dir.filePath("pipe.bin");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = dir.filePath("folder.bin");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString link = dir.filePath("link.bin");
    ASSERT_TRUE(QFile::link(pipe, link));
    struct Case {
        const char* name;
        QString path;
        FileKind kind;
    };
    const Case cases[] = {
        {"named pipe", pipe, FileKind::NamedPipe},
        {"link to a named pipe", link, FileKind::NamedPipe},
        {"folder", folder, FileKind::Directory},
        {"device", "/dev/null", FileKind::Device},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpgradeEngine engine;
        module.attach(engine);
        Record record(engine);
        EXPECT_EQ(engine.start(target(c.path)), UpgradeStart::Started);
        EXPECT_EQ(record.verdicts, std::vector<UpgradeVerdict>{UpgradeVerdict::Failed});
        EXPECT_FALSE(engine.running());
        ASSERT_TRUE(engine.verdictReason());
        EXPECT_EQ(engine.verdictReason()->kind, UpgradeNote::Kind::NotARegularFile);
        EXPECT_EQ(engine.verdictReason()->fileKind, c.kind);
        ASSERT_EQ(record.notes.size(), 1u);
        EXPECT_TRUE(upgradeNoteText(record.notes[0], false).contains(c.path));
        EXPECT_FALSE(record.statuses.contains(upgradekey::Searching));
        EXPECT_TRUE(endpointsClosed());
    }
    EXPECT_FALSE(module.wokenWithin(200));
    // A link to a regular file is that file.
    const QString good = image(700);
    const QString goodLink = dir.filePath("good-link.bin");
    ASSERT_TRUE(QFile::link(good, goodLink));
    UpgradeEngine engine;
    module.attach(engine);
    Record record(engine);
    EXPECT_EQ(engine.start(target(goodLink)), UpgradeStart::Started);
    EXPECT_TRUE(record.verdicts.empty());
    EXPECT_TRUE(module.wokenWithin(1000));
    engine.exit();
}

}  // namespace
