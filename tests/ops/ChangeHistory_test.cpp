// SPDX-License-Identifier: GPL-3.0-or-later
// The change history file: entries come back as written, one module's alone, across rotation;
// a program killed in the middle of a burst of appends leaves whole lines only; a write's line
// names its fields before and after with secrets masked, and says what kind of change it was.
#include "ChangeHistory.h"
#include "HistoryRecords.h"
#include "UpgradeImage.h"

#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

using namespace p7;

// Everything but the time follows from n and the MAC, so a test can build the same entry again to
// compare with. The detail holds n itself, which lets a reader check order and gaps, and n % 250
// keeps the last octet valid: 251 gives 10.0.0.1.
HistoryEntry entry(int n, const QString& mac)
{
    HistoryEntry e;
    e.time = QDateTime::currentDateTimeUtc();
    e.user = QStringLiteral("tester");
    e.host = QStringLiteral("bench");
    e.frontEnd = QStringLiteral("p7ctl");
    e.mac = mac;
    e.address = QStringLiteral("10.0.0.%1").arg(n % 250);
    e.operation = QLatin1String(historyop::Write);
    e.changes = {{QStringLiteral("ModName"), QStringLiteral("n%1").arg(n), QStringLiteral("n%1").arg(n + 1), false}};
    e.outcome = QStringLiteral("done");
    e.detail = QString::number(n);
    return e;
}

constexpr qint64 BurstRotateBytes = 64 * 1024;

// The child of the kill test: appends long entries until it is killed.
int appendBurst(const QString& path)
{
    const HistoryFile file(path, BurstRotateBytes);
    const QString longName(2000, QLatin1Char('x'));
    // The loop has no end of its own: it stops only when append() returns an error, and the
    // process then exits with 1.
    for (int n = 0;; ++n) {
        HistoryEntry e = entry(n, QStringLiteral("02 77 00 00 00 12"));
        // Two values of 2000 characters make each line longer than 4000 bytes, so a 64 KiB file
        // fills after some fifteen lines and rotation comes quickly.
        e.changes.append({QStringLiteral("RemoteAddr"), longName, longName, false});
        if (file.append(e))
            return 1;
    }
}

TEST(ChangeHistory, EntriesComeBackAsWrittenAndByMac)
{
    QTemporaryDir dir;
    // The folder "sub" does not exist yet, so the first append has to create it.
    const HistoryFile file(dir.filePath("sub/history.jsonl"));
    const QString a = QStringLiteral("02 77 00 00 00 12"), b = QStringLiteral("02 77 00 00 00 13");
    // Even numbers go to a and odd ones to b, so b owns 1, 3 and 5.
    for (int n = 0; n < 6; ++n)
        ASSERT_FALSE(file.append(entry(n, n % 2 ? b : a)).has_value());
    const HistoryRead all = file.read();
    ASSERT_EQ(all.entries.size(), 6);
    EXPECT_EQ(all.brokenLines, 0);
    const HistoryEntry& first = all.entries[0];
    // This second call takes its own time stamp, so the fields are compared one by one and the
    // time only for being UTC.
    const HistoryEntry expected = entry(0, a);
    EXPECT_EQ(first.mac, a);
    EXPECT_EQ(first.changes, expected.changes);
    EXPECT_EQ(first.detail, "0");
    EXPECT_EQ(first.time.timeSpec(), Qt::UTC);
    // The filter is parsed from a MAC without separators, while the entries hold it with spaces;
    // both spellings must mean the same module.
    const HistoryRead onlyB = file.read(MacAddress::parse("027700000013"));
    ASSERT_EQ(onlyB.entries.size(), 3);
    EXPECT_EQ(onlyB.entries[2].detail, "5");  // oldest first
    // The file is the user's alone.
    EXPECT_EQ(QFile(file.path()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

TEST(ChangeHistory, RotationKeepsEveryKeptLineReadableInOrder)
{
    QTemporaryDir dir;
    // A limit of 2000 bytes is far too small for 60 entries, so the oldest files are dropped and
    // the first number left is not fixed.
    const HistoryFile file(dir.filePath("history.jsonl"), 2000);
    for (int n = 0; n < 60; ++n)
        ASSERT_FALSE(file.append(entry(n, QStringLiteral("02 77 00 00 00 12"))).has_value());
    EXPECT_TRUE(QFile::exists(file.rotatedPath(1)));
    EXPECT_TRUE(QFile::exists(file.rotatedPath(HistoryFile::KeptFiles)));
    EXPECT_FALSE(QFile::exists(file.rotatedPath(HistoryFile::KeptFiles + 1)));
    const HistoryRead read = file.read();
    EXPECT_EQ(read.brokenLines, 0);
    ASSERT_GT(read.entries.size(), 10);
    EXPECT_EQ(read.entries.back().detail, "59");  // the newest is never dropped
    // Steps of exactly one show that no entry was lost between two files and that the files are
    // read oldest first.
    for (int i = 1; i < read.entries.size(); ++i)
        EXPECT_EQ(read.entries[i].detail.toInt(), read.entries[i - 1].detail.toInt() + 1);
    QFile tail(file.path());
    ASSERT_TRUE(tail.open(QIODevice::Append));
    // Without its closing brace the line is not valid JSON; read() has to count it.
    tail.write("{\"time\": \"garbage\"\n");
    tail.close();
    EXPECT_EQ(file.read().brokenLines, 1);
}

TEST(ChangeHistory, AKillDuringABurstOfAppendsLeavesNoBrokenLine)
{
    QTemporaryDir dir;
    for (int round = 0; round < 3; ++round) {
        const QString path = dir.filePath(QStringLiteral("history-%1.jsonl").arg(round));
        const HistoryFile file(path, BurstRotateBytes);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--append-burst"), path});
        ASSERT_TRUE(child.waitForStarted());
        // Killed in the middle of its appends, once it has moved the file aside twice.
        // (Once seen, it stays seen: the files are renamed all the while.)
        bool seen = false;
        ASSERT_TRUE(p7test::waitFor(
            [&] { return seen = seen || (QFile::exists(file.rotatedPath(2)) && QFile(path).size() > 0); }, 20000));
        child.kill();
        child.waitForFinished();
        // The system may stop a long write between two pages: at most the line being written
        // is torn, the last one.
        const HistoryRead read = file.read();
        EXPECT_LE(read.brokenLines, 1) << "round " << round;
        EXPECT_GT(read.entries.size(), 20);
        // Killed between the rotation and its next line, the file is not there yet.
        QFile last(path);
        const QByteArray bytes = last.open(QIODevice::ReadOnly) ? last.readAll() : QByteArray();
        const bool torn = !bytes.isEmpty() && !bytes.endsWith('\n');
        EXPECT_EQ(read.brokenLines, torn ? 1 : 0) << "round " << round;
        // The next program's line is whole, whatever the kill left.
        ASSERT_FALSE(file.append(entry(9999, QStringLiteral("02 77 00 00 00 99"))).has_value());
        const HistoryRead after = file.read();
        EXPECT_EQ(after.brokenLines, read.brokenLines);
        ASSERT_EQ(after.entries.size(), read.entries.size() + 1);
        EXPECT_EQ(after.entries.back().detail, "9999");
    }
}

profile::ModuleRecords records()
{
    profile::ModuleRecords r;
    r.base.ModName = "Line-3";
    r.base.Username = "admin";
    r.base.Password = "admin";
    r.base.StaticIP = "10.0.0.5";
    r.base.SubnetMask = "255.255.255.0";
    r.port.BaudRate = 9600;
    return r;
}

TEST(ChangeHistory, AWritesLineNamesItsFieldsWithSecretsMasked)
{
    // The operation follows from the set of changed fields: address fields alone give Address, the
    // password alone gives Login, and a mix such as StaticIP with BaudRate, or no change, gives
    // Write.
    struct Case {
        const char* name;
        std::function<void(profile::ModuleRecords&)> change;
        const char* operation;
        QStringList fields;
    } cases[] = {
        {"an address", [](auto& r) { r.base.StaticIP = "10.0.0.6"; r.base.SubnetMask = "255.255.0.0"; },
         historyop::Address, {"StaticIP", "SubnetMask"}},
        {"a login", [](auto& r) { r.base.Password = "s3cret"; }, historyop::Login, {"Password"}},
        {"settings", [](auto& r) { r.base.StaticIP = "10.0.0.6"; r.port.BaudRate = 19200; }, historyop::Write,
         {"StaticIP", "BaudRate"}},
        {"nothing", [](auto&) {}, historyop::Write, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        profile::ModuleRecords after = records();
        c.change(after);
        const QList<HistoryChange> changes = history::changesBetween(records(), after);
        QStringList fields;
        for (const HistoryChange& change : changes) {
            fields << change.field;
            EXPECT_EQ(change.secret, change.field == "Password");
            // No case changes the user name, so "admin" could only show up here as the old
            // password.
            EXPECT_FALSE(change.before.contains("admin") || change.after.contains("s3cret"));
        }
        EXPECT_EQ(fields, c.fields);
        EXPECT_EQ(history::writeOperation(changes), QLatin1String(c.operation));
    }
}

TEST(ChangeHistory, RecordsGoOnlyWhereTheFrontEndSetThemUp)
{
    QTemporaryDir dir;
    Module target;
    target.ip = QStringLiteral("10.0.0.5");
    target.mac = *MacAddress::parse("027700000012");
    // With an empty front end and path nothing is recorded, so the restart below must be missing
    // from the file. The setting outlives the call, which is why the test clears it again at the
    // end.
    history::setUp({}, {});
    history::recordCommand(target, CmdRestart, QStringLiteral("done"));
    history::setUp(QStringLiteral("p7ctl"), dir.filePath("h.jsonl"));
    history::recordCommand(target, CmdFactoryReset, QStringLiteral("no-answer"), QStringLiteral("why"));
    history::setUp({}, {});
    const HistoryRead read = HistoryFile(dir.filePath("h.jsonl")).read();
    ASSERT_EQ(read.entries.size(), 1);
    const HistoryEntry& e = read.entries[0];
    EXPECT_EQ(e.operation, historyop::FactoryReset);
    EXPECT_EQ(e.frontEnd, "p7ctl");
    EXPECT_EQ(e.mac, "02 77 00 00 00 12");
    EXPECT_EQ(e.address, "10.0.0.5");
    EXPECT_EQ(e.outcome, "no-answer");
    // The test passes neither user nor host, so it can only expect them to be filled in.
    EXPECT_FALSE(e.user.isEmpty());
    EXPECT_FALSE(e.host.isEmpty());
    EXPECT_LT(e.time.secsTo(QDateTime::currentDateTimeUtc()), 60);
}

// Every operation's request leaves its line by one rule, whoever ran it (a batch, the fleet run):
// a read or a request never sent none, a command its own, a write its fields; a replacement
// names the module it replaced.
TEST(ChangeHistory, ARequestsLineFollowsOneRuleWhoeverRanIt)
{
    QTemporaryDir dir;
    history::setUp(QStringLiteral("p7ctl"), dir.filePath("h.jsonl"));
    RequestResult result;
    result.target.ip = QStringLiteral("10.0.0.5");
    result.target.mac = *MacAddress::parse("027700000012");
    profile::ModuleRecords moved = records();
    moved.base.StaticIP = "10.0.0.9";
    struct Case {
        const char* name;
        RequestKind kind;
        RequestOutcome outcome;
        bool withRecords;
        const char* operation;  // empty: no line
        const char* outcomeKey;
    };
    const Case cases[] = {
        {"a read", RequestKind::Read, RequestOutcome::Done, false, "", ""},
        {"a restart never sent", RequestKind::Command, RequestOutcome::NotSent, false, "", ""},
        {"a restart", RequestKind::Command, RequestOutcome::Done, false, historyop::Restart, "done"},
        {"a write never sent", RequestKind::WriteSequence, RequestOutcome::NotSent, true, "", ""},
        {"a write of the address", RequestKind::WriteSequence, RequestOutcome::NoAnswer, true, historyop::Address,
         "no-answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = HistoryFile(dir.filePath("h.jsonl")).read().entries.size();
        result.kind = c.kind;
        result.outcome = c.outcome;
        result.code = c.kind == RequestKind::Command ? CmdRestart : 0;
        EXPECT_FALSE(c.withRecords ? history::recordRequest(result, records(), moved) : history::recordRequest(result));
        const HistoryRead read = HistoryFile(dir.filePath("h.jsonl")).read();
        if (!*c.operation) {
            EXPECT_EQ(read.entries.size(), before);
            continue;
        }
        ASSERT_EQ(read.entries.size(), before + 1);
        EXPECT_EQ(read.entries.back().operation, c.operation);
        EXPECT_EQ(read.entries.back().outcome, c.outcomeKey);
        EXPECT_EQ(read.entries.back().mac, "02 77 00 00 00 12");
    }
    EXPECT_EQ(HistoryFile(dir.filePath("h.jsonl")).read().entries.back().changes,
              (QList<HistoryChange>{{"StaticIP", "10.0.0.5", "10.0.0.9", false}}));

    Module fresh = result.target;
    fresh.mac = *MacAddress::parse("027700000015");
    EXPECT_FALSE(history::recordReplacement(result.target.mac, fresh, QStringLiteral("done")));
    const HistoryEntry replaced = HistoryFile(dir.filePath("h.jsonl")).read().entries.back();
    EXPECT_EQ(replaced.operation, historyop::Replace);
    EXPECT_EQ(replaced.mac, "02 77 00 00 00 15");
    EXPECT_EQ(replaced.detail, "replaced 02 77 00 00 00 12 by 02 77 00 00 00 15");
    history::setUp({}, {});
}

TEST(ChangeHistory, AnUpgradeLineNamesTheVersionsAndSucceedsOnlyAtTheVersionAsked)
{
    QTemporaryDir dir;
    Module target;
    target.ip = QStringLiteral("10.0.0.5");
    target.mac = *MacAddress::parse("027700000012");
    UpgradeImage image;
    image.path = QStringLiteral("/srv/fw/x-2007.bin");
    image.size = 600;
    image.sha256 = QByteArray(32, '\x5a');
    const struct {
        const char* verdict;
        std::optional<int> cameBack;  // settled with this version; none: never settled
        const char* outcome;          // the line written; null: none
    } cases[] = {
        {"succeeded", 2007, "succeeded"},
        {"succeeded", 2006, "other-version"},
        {"succeeded", 0, "unconfirmed"},
        {"succeeded", std::nullopt, nullptr},  // waits for the version it comes back with
        {"failed", std::nullopt, "failed"},    // a verdict that is no success is written at once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verdict + std::string(" ") + (c.outcome ? c.outcome : "none"));
        const QString path = dir.filePath(QStringLiteral("h%1.jsonl").arg(qintptr(&c)));
        history::setUp(QStringLiteral("p7ctl"), path);
        history::setChangeId(QStringLiteral("run 7"));
        history::expectUpgrade(target.mac, 2005, 2007);
        EXPECT_FALSE(history::recordUpgrade(target, 2005, &image, QLatin1String(c.verdict)).has_value());
        if (c.cameBack) {
            EXPECT_FALSE(history::settleUpgrade(target.mac, *c.cameBack).has_value());
        }
        const HistoryRead read = HistoryFile(path).read();
        history::settleUpgrade(target.mac, 0);
        history::setChangeId({});
        history::setUp({}, {});
        if (!c.outcome) {
            EXPECT_TRUE(read.entries.isEmpty());
            continue;
        }
        ASSERT_EQ(read.entries.size(), 1);
        const HistoryEntry& e = read.entries[0];
        EXPECT_EQ(e.outcome, c.outcome);
        EXPECT_EQ(e.changeId, "run 7");
        ASSERT_EQ(e.changes.size(), 1);
        EXPECT_EQ(e.changes[0].before, "2005");
        EXPECT_EQ(e.changes[0].after, "2007");
        EXPECT_EQ(e.imageFile, image.path);
        EXPECT_EQ(e.imageSize, 600);
        EXPECT_EQ(e.imageSha256, image.sha256Hex());
    }
    // A change id is printable text of a bounded length.
    EXPECT_FALSE(history::changeIdError(QString::fromUtf8("play.yml — ops@ctl — 42"), false).has_value());
    EXPECT_TRUE(history::changeIdError(QStringLiteral("a\nb"), false).has_value());
    EXPECT_TRUE(history::changeIdError(QString(history::MaxChangeIdLength + 1, 'x'), true).has_value());
}

// A history whose folder cannot be made (its parent is a file, which holds for root too), as a
// full disk refuses it: each line is said as not written, naming the file and why, and kept; once
// the file takes lines again they go before the next, in the order they happened.
TEST(ChangeHistory, LinesTheFileCannotTakeAreKeptAndWrittenInOrderOnceItCan)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("blocked"));
    const QString path = blocker + QStringLiteral("/history.jsonl");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Module first;
    first.ip = QStringLiteral("10.0.0.5");
    first.mac = *MacAddress::parse("027700000012");
    Module second = first;
    second.mac = *MacAddress::parse("027700000013");
    history::setUp(QStringLiteral("p7ctl"), path);
    for (const Module& m : {first, second}) {
        const auto error = history::recordCommandLine(m, CmdRestart, QStringLiteral("done"));
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->startsWith(path + QStringLiteral(": cannot create the folder"))) << error->toStdString();
    }
    EXPECT_TRUE(history::isUnwritten(first.macText()));
    EXPECT_TRUE(history::isUnwritten(second.macText()));
    EXPECT_TRUE(history::writeUnwritten().has_value());  // still refused: nothing lost meanwhile

    ASSERT_TRUE(QFile::remove(blocker));
    EXPECT_FALSE(history::recordCommandLine(first, CmdFactoryReset, QStringLiteral("done")).has_value());
    EXPECT_FALSE(history::isUnwritten());
    history::setUp({}, {});
    const HistoryRead read = HistoryFile(path).read();
    ASSERT_EQ(read.entries.size(), 3);
    EXPECT_EQ(read.entries[0].mac, first.macText());
    EXPECT_EQ(read.entries[0].operation, historyop::Restart);
    EXPECT_EQ(read.entries[1].mac, second.macText());
    EXPECT_EQ(read.entries[2].operation, historyop::FactoryReset);
    EXPECT_LE(read.entries[0].time, read.entries[1].time);  // the time each happened, not when written
    EXPECT_LE(read.entries[1].time, read.entries[2].time);
}

#ifdef Q_OS_UNIX
// A file that can grow by a few bytes only (as a disk that fills up in the middle of the line):
// the part it took is taken back, the reason is the system's, and the line is written whole later.
TEST(ChangeHistory, APartOfALineTheFileTookIsTakenBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("h.jsonl"));
    const HistoryFile file(path);
    ASSERT_FALSE(file.append(entry(1, QStringLiteral("02 77 00 00 00 12"))).has_value());
    const qint64 size = QFileInfo(path).size();
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    rlimit small = was;
    small.rlim_cur = rlim_t(size + 10);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto error = file.append(entry(2, QStringLiteral("02 77 00 00 00 12")));
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(QFileInfo(path).size(), size);
    ASSERT_FALSE(file.append(entry(3, QStringLiteral("02 77 00 00 00 12"))).has_value());
    const HistoryRead read = file.read();
    EXPECT_EQ(read.brokenLines, 0);
    ASSERT_EQ(read.entries.size(), 2);
    EXPECT_EQ(read.entries[1].detail, "3");
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // This must come before the tests are run, or the child would run the whole suite and start
    // children of its own.
    if (argc == 3 && std::strcmp(argv[1], "--append-burst") == 0)
        return appendBurst(QString::fromLocal8Bit(argv[2]));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
