// SPDX-License-Identifier: GPL-3.0-or-later
// Every file the program takes in is read only when it is a file, and never further than it may
// be long: a named pipe without a writer (which would block the program for good), a link to
// /dev/zero (which never ends), a folder and a file past its limit are each refused with what
// they are, by every reader. A hang would end this test by its time-out.
#include "FileReader.h"
#include "ModuleLogins.h"
#include "PathKind.h"
#include "Unit_Baselang.h"
#include "Unit_Ini.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace p7;

namespace {

namespace fs = std::filesystem;

enum class Special { Fifo, LinkToFifo, LinkToZero, Folder, TooLarge };

struct SpecialCase {
    const char* what;
    Special special;
    const char* reason;  // what the refusal says
};

const SpecialCase Specials[] = {
    {"a named pipe without a writer", Special::Fifo, "a named pipe, not a file"},
    {"a link to a named pipe", Special::LinkToFifo, "a named pipe, not a file"},
    {"a link to /dev/zero", Special::LinkToZero, "a device, not a file"},
    {"a folder", Special::Folder, "a folder, not a file"},
    {"a file past its limit", Special::TooLarge, "larger than"},
};

// Makes the special file at path; a too large one is sparse, so it costs no disk.
bool make(Special special, const fs::path& path, qint64 limit, const fs::path& scratch)
{
    switch (special) {
    case Special::Fifo:
        return ::mkfifo(path.c_str(), 0600) == 0;
    case Special::LinkToFifo: {
        const fs::path fifo = scratch / (path.filename().string() + ".fifo");
        std::error_code ec;
        fs::create_symlink(fifo, path, ec);
        return ::mkfifo(fifo.c_str(), 0600) == 0 && !ec;
    }
    case Special::LinkToZero: {
        std::error_code ec;
        fs::create_symlink("/dev/zero", path, ec);
        return !ec;
    }
    case Special::Folder:
        return fs::create_directory(path);
    case Special::TooLarge: {
        QFile file(QString::fromStdString(path.string()));
        return file.open(QIODevice::WriteOnly) && file.resize(limit + 1);
    }
    }
    return false;
}

struct Reader {
    const char* what;
    qint64 limit;
    // The reason it gives for the file at path; empty when it read it.
    std::function<std::string(const fs::path& path, const fs::path& key)> read;
};

const Reader Readers[] = {
    {"the one reader (plans, fleet files, profiles, history, demo)", 4096,
     [](const fs::path& path, const fs::path&) {
         const auto read = ReadSmallFile(QString::fromStdString(path.string()), 4096);
         const QString* why = std::get_if<QString>(&read);
         return why ? why->toStdString() : std::string();
     }},
    {"the settings file", MaxSettingsFileBytes,
     [](const fs::path& path, const fs::path& key) {
         std::string error;
         (void)TCfgFile(path, key).LoadSettings(&error);
         return error;
     }},
    {"the sites of the settings file", MaxSettingsFileBytes,
     [](const fs::path& path, const fs::path& key) {
         std::string error;
         (void)TCfgFile(path, key).LoadSites(&error);
         return error;
     }},
    {"the modules' logins", qint64(MaxModuleLoginsFileBytes),
     [](const fs::path& path, const fs::path& key) {
         std::string error;
         TModuleLogins logins(path, key);
         return logins.load(&error) ? std::string() : error;
     }},
};

class SpecialFiles : public ::testing::Test {
protected:
    fs::path dir() const { return fs::path(scratch_.path().toStdString()); }
    QTemporaryDir scratch_;
};

TEST_F(SpecialFiles, EveryReaderRefusesWhatIsNoFileWithItsReason)
{
    ASSERT_TRUE(scratch_.isValid());
    int n = 0;
    for (const Reader& reader : Readers) {
        for (const SpecialCase& c : Specials) {
            SCOPED_TRACE(std::string(reader.what) + ": " + c.what);
            const fs::path path = dir() / ("file" + std::to_string(n++));
            ASSERT_TRUE(make(c.special, path, reader.limit, dir()));
            const std::string why = reader.read(path, dir() / "no.key");
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        }
    }
}

TEST_F(SpecialFiles, TheLanguageFileIsNotReadWhenItIsNoFile)
{
    ASSERT_TRUE(scratch_.isValid());
    int n = 0;
    for (const SpecialCase& c : Specials) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir() / ("P7Lang" + std::to_string(n++) + ".txt");
        ASSERT_TRUE(make(c.special, path, qint64(MaxLangFileBytes), dir()));
        TLangList list;
        EXPECT_EQ(list.LoadFromFile(path), LangFileOutcome::ReadFailed);
        EXPECT_TRUE(list.fileEntries().empty());
    }
}

TEST_F(SpecialFiles, AFileWithinItsLimitIsReadWholeAndAMissingOneSaysSo)
{
    ASSERT_TRUE(scratch_.isValid());
    const QString path = QString::fromStdString((dir() / "plan.csv").string());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("mac,ip\n");
    file.close();
    const auto read = ReadSmallFile(path, 7);
    ASSERT_TRUE(std::holds_alternative<QByteArray>(read));
    EXPECT_EQ(std::get<QByteArray>(read), "mac,ip\n");
    EXPECT_TRUE(std::holds_alternative<QString>(ReadSmallFile(path, 6)));
    // A link to a file is read as the file.
    const fs::path link = dir() / "link.csv";
    fs::create_symlink(path.toStdString(), link);
    EXPECT_TRUE(std::holds_alternative<QByteArray>(ReadSmallFile(QString::fromStdString(link.string()), 7)));
    const auto missing = ReadFileHead(QString::fromStdString((dir() / "none").string()), 10);
    ASSERT_TRUE(std::holds_alternative<QString>(missing));
    EXPECT_FALSE(std::get<QString>(missing).isEmpty());
    // The reasons exist in both languages.
    EXPECT_EQ(NotAFileReason(PathKind::Fifo, true), QStringLiteral("是命名管道而不是文件：未读取"));
}

}  // namespace
