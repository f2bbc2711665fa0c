// SPDX-License-Identifier: GPL-3.0-or-later
// Where the files go, and the version text.
#include "ConfigDir.h"
#include "Unit_Version.h"

#include <QCommandLineParser>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Checks which folders ResolveConfigDirs picks for the files and for the key, and also the
// --config-dir option and the version text. The fixture gives a test its own temporary folder and
// points XDG_CONFIG_HOME into it, so the user folder lies there too. The tests walk down the order
// of choice: an override first, then a writable program folder unless it is an installed one, then
// the user folder.
class ConfigDirTest : public ::testing::Test {
protected:
    // The xdg folder is only named here, not made, so a test that finds p7config under it knows
    // that the resolver made the parent as well.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        xdg = fs::path(dir.path().toStdString()) / "xdg";
        setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    }
    // The environment belongs to the whole process, so the value must not outlive the temporary
    // folder it points into.
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
    fs::path root() const { return fs::path(dir.path().toStdString()); }
    QTemporaryDir dir;
    fs::path xdg;
};

TEST_F(ConfigDirTest, AnOverrideHoldsEverythingAndIsCreated)
{
    std::string error;
    const QString wanted = QString::fromStdString((root() / "a" / "b").string());
    const auto dirs = p7::ResolveConfigDirs(wanted, QString::fromStdString(root().string()), error);
    ASSERT_TRUE(dirs) << error;
    EXPECT_EQ(dirs->Files, root() / "a" / "b");
    EXPECT_EQ(dirs->KeyFolder, root() / "a" / "b");
    EXPECT_TRUE(fs::is_directory(root() / "a" / "b"));
}

TEST_F(ConfigDirTest, AWritableProgramFolderHoldsTheFilesButNotTheKey)
{
    std::string error;
    const auto dirs = p7::ResolveConfigDirs(QString(), QString::fromStdString(root().string()), error);
    ASSERT_TRUE(dirs) << error;
    EXPECT_EQ(dirs->Files, root());
    EXPECT_EQ(dirs->KeyFolder, xdg / "p7config");
}

TEST_F(ConfigDirTest, WithoutAUsableProgramFolderTheUserFolderIsUsedAndCreated)
{
    std::string error;
    const QString gone = QString::fromStdString((root() / "no-such-folder").string());
    const auto dirs = p7::ResolveConfigDirs(QString(), gone, error);
    ASSERT_TRUE(dirs) << error;
    EXPECT_EQ(dirs->Files, xdg / "p7config");
    EXPECT_EQ(dirs->KeyFolder, xdg / "p7config");
    EXPECT_TRUE(fs::is_directory(xdg / "p7config"));
}

// An installed program never writes beside itself, even when it could (root and /usr/bin); the
// folder is recognised through symbolic links and spelling, as /bin and /usr/bin are one folder.
TEST_F(ConfigDirTest, AnInstalledProgramUsesTheUserFolderEvenWhereItMayWrite)
{
    const fs::path bin = root() / "usr" / "bin";
    fs::create_directories(bin);
    fs::create_directory_symlink(root() / "usr" / "bin", root() / "bin");
    const QString program = QString::fromStdString(bin.string());
    struct Case {
        const char* what;
        QString installed;
    };
    // The three spellings name one folder but differ as text: the second ends in usr/bin/./ and
    // the third goes in by the link, so comparing strings would miss them.
    const Case cases[] = {
        {"same spelling", program},
        {"trailing slash and dot", QString::fromStdString((bin / ".").string()) + "/"},
        {"through a symbolic link", QString::fromStdString((root() / "bin").string())},
    };
    for (const Case& c : cases) {
        std::string error;
        // The first entry does not exist, so a folder that cannot be looked up must not end the
        // search before the entry that matches.
        const auto dirs = p7::ResolveConfigDirs(QString(), program, {"/nowhere/bin", c.installed}, error);
        ASSERT_TRUE(dirs) << c.what << ": " << error;
        EXPECT_EQ(dirs->Files, xdg / "p7config") << c.what;
        EXPECT_EQ(dirs->KeyFolder, xdg / "p7config") << c.what;
    }
    // Running from elsewhere (a build folder) the writable folder is still used.
    std::string error;
    // The root has usr/bin below it; only the listed folder itself counts as installed, not a
    // parent of it.
    const auto dirs = p7::ResolveConfigDirs(QString(), QString::fromStdString(root().string()),
                                            {program}, error);
    ASSERT_TRUE(dirs) << error;
    EXPECT_EQ(dirs->Files, root());
    // An override wins over the installed rule.
    const auto overridden = p7::ResolveConfigDirs(QString::fromStdString((root() / "o").string()),
                                                  program, {program}, error);
    ASSERT_TRUE(overridden) << error;
    EXPECT_EQ(overridden->Files, root() / "o");
}

TEST(ConfigDirInstalled, TheCompiledInFoldersAreTheInstallAndPackageBinFolders)
{
    QStringList folders = p7::InstalledProgramFolders();
    EXPECT_TRUE(folders.contains(QStringLiteral(P7_EXPECTED_INSTALL_BINDIR))) << folders.join(' ').toStdString();
    EXPECT_TRUE(folders.contains(QStringLiteral("/usr/bin"))) << folders.join(' ').toStdString();
    // removeDuplicates gives the number of entries it took out, so 0 means that no folder was
    // listed twice.
    EXPECT_EQ(folders.removeDuplicates(), 0);
}

TEST_F(ConfigDirTest, AnOverrideThatCannotBeCreatedIsAnError)
{
    const fs::path file = root() / "plain-file";
    std::ofstream(file) << "x";
    std::string error;
    // A plain file where a parent folder is needed stops the creation even for root, which a
    // folder without write permission would not.
    const auto dirs = p7::ResolveConfigDirs(QString::fromStdString((file / "sub").string()),
                                            QString::fromStdString(root().string()), error);
    EXPECT_FALSE(dirs);
    EXPECT_NE(error.find("plain-file"), std::string::npos) << error;
}

TEST(ConfigDirOption, ParsesBothSpellings)
{
    for (const QStringList& args : {QStringList{"p7ctl", "--config-dir", "/tmp/x"},
                                    QStringList{"p7ctl", "--config-dir=/tmp/x"}}) {
        QCommandLineParser parser;
        const QCommandLineOption option = p7::ConfigDirOption();
        parser.addOption(option);
        // parse reports a bad command line by returning false, while process would end the test
        // program.
        ASSERT_TRUE(parser.parse(args)) << parser.errorText().toStdString();
        EXPECT_EQ(parser.value(option), QStringLiteral("/tmp/x"));
    }
}

TEST(VersionText, IsTheProjectVersionAsFourNumbers)
{
    const std::string version = p7::GetVersionText();
    EXPECT_EQ(version, P7_EXPECTED_VERSION);
    const QStringList parts = QString::fromStdString(version).split(QLatin1Char('.'));
    ASSERT_EQ(parts.size(), 4) << version;
    for (const QString& part : parts) {
        bool number = false;
        // split keeps empty parts, so 1.2..4 also gives four; toUInt refuses the empty one, and a
        // minus sign or a letter too.
        part.toUInt(&number);
        EXPECT_TRUE(number) << version;
    }
}

}  // namespace
