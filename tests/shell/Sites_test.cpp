// SPDX-License-Identifier: GPL-3.0-or-later
// The [Sites] section of P7Cfg.ini: files of earlier versions, what a save keeps and leaves, the
// names and ranges a site may have, and a file edited by hand.
#include "GbkCodec.h"
#include "Unit_Ini.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

using p7::SiteProblem;
using p7::TCfgFile;
using p7::TSite;

// Binary mode keeps CRLF and GBK bytes as they are on disk, so the tests can compare them exactly.
// A file that cannot be opened reads as an empty string.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary: it is flushed and closed at the end of the statement, so the bytes
// are on disk before the next line loads them.
void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty directory of its
// own, removed when the fixture is destroyed.
class Sites : public ::testing::Test {
protected:
    fs::path settings() const { return fs::path(dir_.path().toStdString()) / "P7Cfg.ini"; }
    // Each call builds a new TCfgFile on the same two paths, so what a test reads back does not
    // come from the object that saved it.
    TCfgFile file() const { return TCfgFile(settings(), fs::path(dir_.path().toStdString()) / "key"); }

    QTemporaryDir dir_;
};

TEST_F(Sites, AFileOfAnEarlierVersionHasNoSitesAndKeepsItsSettings)
{
    writeBytes(settings(), "[System]\r\nLanguage=0\r\nXNum=3\r\nLocalCom=/dev/ttyS1\r\n");
    std::string error;
    const p7::TSiteList list = file().LoadSites(&error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_TRUE(list.sites.empty());
    EXPECT_FALSE(list.requestsPerSecond);
    const p7::TSettings s = file().LoadSettings();
    EXPECT_FALSE(s.Language);
    EXPECT_EQ(s.XNum, 3);
    EXPECT_EQ(s.LocalCom, "/dev/ttyS1");
    // No file at all: no sites, no error.
    fs::remove(settings());
    EXPECT_TRUE(file().LoadSites(&error).sites.empty());
    EXPECT_TRUE(error.empty());
}

TEST_F(Sites, SavedSitesReadBackAndTheRestOfTheFileStays)
{
    // [Sites] stands between two other sections and already holds a pace and a comment but no
    // site, so the save has to add its keys in the middle and leave the text on both sides alone.
    writeBytes(settings(), "[System]\r\nLanguage=1\r\nCustom=1\r\n\r\n[Sites]\r\nRequestsPerSecond=40\r\n"
                           "; kept by hand\r\n\r\n[Other]\r\nKey=Value\r\n");
    // Between them the three cover a subnet, a span of last octets, a single address, names beyond
    // ASCII and an unticked site. The comparison below is of whole vectors, so their order counts
    // too.
    const std::vector<TSite> sites = {
        {"Plant 2 — line 3", {"10.2.0.0/24", "10.2.1.20-80"}, true},
        {"泵站", {"10.3.0.7"}, false},
        {"Yard", {"10.4.0.0/22"}, true},
    };
    TCfgFile f = file();
    ASSERT_TRUE(f.SaveSites(sites)) << f.lastError();
    const p7::TSiteList back = file().LoadSites();
    EXPECT_EQ(back.sites, sites);
    EXPECT_EQ(back.requestsPerSecond, 40);
    const std::string bytes = readBytes(settings());
    for (const char* kept : {"[System]\r\nLanguage=1\r\nCustom=1\r\n", "RequestsPerSecond=40\r\n", "; kept by hand\r\n",
                             "[Other]\r\nKey=Value\r\n"})
        EXPECT_NE(bytes.find(kept), std::string::npos) << kept;
    // The file is GBK, as every settings file: the name's Chinese characters are two bytes each.
    EXPECT_NE(bytes.find(*p7::Utf8ToGbk("Name2=泵站")), std::string::npos);

    // A shorter list leaves none of the longer one's keys behind.
    ASSERT_TRUE(f.SaveSites({sites[1]})) << f.lastError();
    // The one site left was number 2 and is now written as number 1: "Name2=" has to be gone
    // although the site itself is still there.
    EXPECT_EQ(file().LoadSites().sites, std::vector<TSite>{sites[1]});
    const std::string after = readBytes(settings());
    for (const char* gone : {"Name2=", "Ranges2=", "Ticked2=", "Name3=", "Plant 2"})
        EXPECT_EQ(after.find(gone), std::string::npos) << gone;
    // An empty list is a valid save, not an error: it removes the last site and still leaves the
    // other sections.
    ASSERT_TRUE(f.SaveSites({})) << f.lastError();
    EXPECT_TRUE(file().LoadSites().sites.empty());
    EXPECT_NE(readBytes(settings()).find("[Other]\r\nKey=Value\r\n"), std::string::npos);
}

TEST_F(Sites, ANameTheFileCannotHoldIsNotSavedAndTheFileStays)
{
    TCfgFile f = file();
    ASSERT_TRUE(f.SaveSites({{"Plant 1", {"10.1.0.0/24"}, true}}));
    const std::string before = readBytes(settings());
    // The four escaped bytes are one UTF-8 character outside GBK. The first site could be saved by
    // itself, but the save is all or nothing: one bad name leaves the file byte for byte as it
    // was.
    EXPECT_FALSE(f.SaveSites({{"Plant 1", {"10.1.0.0/24"}, true}, {"Plant \xF0\x9F\x98\x80", {"10.2.0.1"}, true}}));
    EXPECT_NE(f.lastError().find("GBK"), std::string::npos) << f.lastError();
    EXPECT_EQ(readBytes(settings()), before);
}

TEST_F(Sites, AFileEditedByHandGivesWhatCanBeASite)
{
    // The section name is found in lower case too. Of the five numbers two give no site, 2 for
    // want of a name and 3 as a repeat, so three sites come back.
    writeBytes(settings(), "[sites]\r\ncount=5\r\nName1=A\r\nRanges1= 10.1.0.0/24 ;10.1.1.5 ,, \r\n"
                           "Ranges2=10.9.9.9\r\n"  // no name: passed over
                           "Name3=a\r\nRanges3=10.3.0.1\r\n"  // A again, in another case: the first stays
                           "Name4=B\r\nRanges4=10.4.0.1\r\nTicked4=0\r\n"
                           "Name5=C\r\nTicked5=yes\r\nRequestsPerSecond=0\r\n");
    const p7::TSiteList list = file().LoadSites();
    ASSERT_EQ(list.sites.size(), 3u);
    EXPECT_EQ(list.sites[0], (TSite{"A", {"10.1.0.0/24", "10.1.1.5"}, true}));
    // The list closes up over the numbers passed over: number 4 of the file is index 1 here.
    EXPECT_EQ(list.sites[1], (TSite{"B", {"10.4.0.1"}, false}));
    // No ranges and a tick that is no number: kept, ticked (the default).
    EXPECT_EQ(list.sites[2], (TSite{"C", {}, true}));
    EXPECT_FALSE(list.requestsPerSecond);  // 0 is no pace
}

TEST(SiteChecks, NamesAndRangesASiteMayHave)
{
    const std::vector<TSite> existing = {{"Plant 1", {"10.1.0.0/24"}, true}, {"Plant 2", {"10.2.0.0/24"}, true}};
    struct Case {
        const char* what;
        TSite site;
        // Index in the existing list of the site being edited, or nullopt for a new one. That
        // site's own name does not count as taken: "Plant 2" is refused when replacing index 0 but
        // accepted when replacing index 1.
        std::optional<std::size_t> replacing;
        SiteProblem problem;
        std::size_t badEntry;
    } cases[] = {
        {"a new site", {"Plant 3", {"10.3.0.0/24", "10.3.1.7"}, true}, std::nullopt, SiteProblem::None, 0},
        {"empty name", {"  ", {"10.3.0.1"}, true}, std::nullopt, SiteProblem::EmptyName, 0},
        {"long name", {std::string(65, 'x'), {"10.3.0.1"}, true}, std::nullopt, SiteProblem::NameTooLong, 0},
        {"64 characters", {std::string(64, 'x'), {"10.3.0.1"}, true}, std::nullopt, SiteProblem::None, 0},
        {"line break", {"Plant\n3", {"10.3.0.1"}, true}, std::nullopt, SiteProblem::NameLineBreak, 0},
        {"tab", {"Plant\t3", {"10.3.0.1"}, true}, std::nullopt, SiteProblem::NameLineBreak, 0},
        {"taken, other case", {"plant 2", {"10.3.0.1"}, true}, std::nullopt, SiteProblem::NameTaken, 0},
        {"renamed to another's name", {"Plant 2", {"10.1.0.0/24"}, true}, 0, SiteProblem::NameTaken, 0},
        {"its own name, new ranges", {"Plant 2", {"10.2.5.0/24"}, true}, 1, SiteProblem::None, 0},
        {"no ranges", {"Plant 3", {}, true}, std::nullopt, SiteProblem::NoEntries, 0},
        {"second range malformed", {"Plant 3", {"10.3.0.1", "10.3.0.300"}, true}, std::nullopt,
         SiteProblem::BadEntry, 1},
        {"backwards", {"Plant 3", {"10.3.0.20-10"}, true}, std::nullopt, SiteProblem::BadEntry, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No case expects index 99, so a BadEntry result that leaves the position unset fails the
        // check.
        std::size_t which = 99;
        EXPECT_EQ(p7::CheckSite(c.site, existing, c.replacing, &which), c.problem);
        if (c.problem == SiteProblem::BadEntry)
            EXPECT_EQ(which, c.badEntry);
    }
    // The names are made distinct so that the number of sites is the only thing that can stand in
    // the way below.
    std::vector<TSite> full(p7::MaxSites, TSite{"x", {"10.0.0.1"}, true});
    for (std::size_t i = 0; i < full.size(); ++i)
        full[i].name = "site " + std::to_string(i);
    EXPECT_EQ(p7::CheckSite({"one more", {"10.0.0.1"}, true}, full, std::nullopt), SiteProblem::TooMany);
    // Replacing a site does not lengthen the list, so a full one can still be edited; index 3 is
    // the entry already named "site 3".
    EXPECT_EQ(p7::CheckSite({"site 3", {"10.0.0.2"}, true}, full, 3), SiteProblem::None);
}

}  // namespace
