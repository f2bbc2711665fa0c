// SPDX-License-Identifier: GPL-3.0-or-later
// The logins kept per module: saved protected, loaded back whole; an entry that cannot be read
// back is left out and named, the rest still load; a MAC given twice keeps its first login.
#include "ModuleLogins.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

using namespace p7;

namespace {

TEST(ModuleLogins, SavedLoginsLoadBackAndADamagedEntryIsLeftOutByName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path folder(dir.path().toStdString());
    const auto file = folder / ModuleLoginsFileName;
    TModuleLogins logins(file, folder / "key");
    const MacAddress a = *MacAddress::parse("02:77:00:00:00:01"), b = *MacAddress::parse("02:77:00:00:00:02");
    logins.set(a, {"admin", "one"});
    logins.set(b, {"op", "two"});
    std::string error;
    ASSERT_TRUE(logins.save(&error)) << error;

    // A line made by hand that is not protected with this user's key, and a copy of a's name.
    QFile edit(QString::fromStdString(file.string()));
    ASSERT_TRUE(edit.open(QIODevice::Append));
    edit.write("027700000009=not-protected\r\n027700000001=also-not\r\n");
    edit.close();

    TModuleLogins again(file, folder / "key");
    error.clear();
    ASSERT_TRUE(again.load(&error));
    EXPECT_EQ(again.size(), 2u);
    EXPECT_EQ(again.find(a), (KeptLogin{"admin", "one"}));
    EXPECT_EQ(again.find(b), (KeptLogin{"op", "two"}));
    EXPECT_NE(error.find("027700000009"), std::string::npos) << error;
}

}  // namespace
