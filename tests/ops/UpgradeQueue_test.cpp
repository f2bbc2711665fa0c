// SPDX-License-Identifier: GPL-3.0-or-later
// Several modules upgraded one after another on loopback, against one p7sim boot loader that
// plays two of them (a wake names either; after each transfer it waits for the next wake), and
// against a boot loader the test plays itself where the order of requests matters.
#include "UpgradeQueue.h"

#include "ScriptedBootLoader.h"

#include "Unit_Public.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "EventLoopWait.h"
#include "LoopbackSubnet.h"
#include "TestModules.h"

#include <gtest/gtest.h>

namespace {

using namespace p7;

const upgrade::UpgradePortMap QueuePorts{43009, 43067, 43068, 43069, 43300, 16633};

class UpgradeQueueLoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        subnet_ = p7test::randomLoopbackSubnet();
        image_ = dir_.filePath("image.bin");
        QFile file(image_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray bytes("LB01");
        for (int i = 0; i < 3 * 512 + 5; ++i)
            bytes.append(static_cast<char>(i * 7));
        file.write(bytes);
    }

    void TearDown() override
    {
        if (boot_.state() != QProcess::NotRunning) {
            boot_.kill();
            boot_.waitForFinished(5000);
        }
    }

    bool startBootLoader(const QStringList& macs)
    {
        QStringList args{"boot", "--rearm", "--tag-from", image_, "--out", dir_.filePath("received.bin"),
                         "--bind", subnet_ + "255", "--broadcast", subnet_ + "1", "--ports",
                         QString::fromStdString(upgrade::FormatPortMap(QueuePorts)), "--linger", "0",
                         "--timeout", "60000"};
        for (const QString& mac : macs)
            args << "--mac" << mac;
        boot_.setProgram(QStringLiteral(P7SIM_PATH));
        boot_.setArguments(args);
        boot_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        boot_.start();
        return boot_.waitForReadyRead(10000) && boot_.readLine().trimmed() == "ready";
    }

    Module target(int host, const QString& mac, int kind = KindXB) const
    {
        return p7test::moduleAt(subnet_ + QString::number(host), mac, kind, subnet_ + "1", subnet_ + "255");
    }

    void attach(UpgradeQueue& queue) const
    {
        queue.setNetwork({QueuePorts, LoopbackScope((subnet_ + "1").toStdString(), (subnet_ + "255").toStdString())});
        queue.setLocalIP(subnet_ + "1");
    }

    QTemporaryDir dir_;
    QString subnet_;
    QString image_;
    QProcess boot_;
};

// One after another, in order: each upgraded module is done, one nobody plays times out without
// stopping the next, one of kind none is skipped with its reason; one result each, in order.
TEST_F(UpgradeQueueLoopback, EachModuleHasItsOwnAttemptAndAFailureStopsNoOther)
{
    ASSERT_TRUE(startBootLoader({"027700000042", "027700000045"}));
    UpgradeQueue queue({target(10, "02:77:00:00:00:42"), target(11, "02 77 00 00 00 43", KindNone),
                        target(12, "027700000044"), target(13, "02-77-00-00-00-45")},
                       image_, UpgradeTimings{2500, 500, 3});
    attach(queue);
    std::vector<int> order, started;
    QFile sent(image_);
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    const QByteArray original = sent.readAll();
    sent.close();
    QObject::connect(&queue, &BatchSource::itemFinished, [&](int i) {
        order.push_back(i);
        // The image is read once for the whole queue: a file rewritten meanwhile changes nothing.
        if (i == 0) {
            QFile rewritten(image_);
            ASSERT_TRUE(rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate));
            rewritten.write(QByteArray("LB01") + QByteArray(100, '\x11'));
        }
    });
    QObject::connect(&queue, &UpgradeQueue::itemStarted, [&](int i) {
        EXPECT_EQ(queue.current(), i);
        started.push_back(i);
    });
    QSignalSpy finished(&queue, &BatchSource::finished);
    queue.start();
    ASSERT_TRUE(p7test::waitFor([&] { return finished.count() == 1; }, 30000));

    EXPECT_EQ(started, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    const struct {
        BatchOutcome outcome;
        SkipReason skip;
        std::optional<UpgradeVerdict> verdict;
    } expected[] = {
        {BatchOutcome::Done, SkipReason::None, UpgradeVerdict::Succeeded},
        {BatchOutcome::Skipped, SkipReason::NotSupported, std::nullopt},
        {BatchOutcome::NoAnswer, SkipReason::None, UpgradeVerdict::TimedOut},
        {BatchOutcome::Done, SkipReason::None, UpgradeVerdict::Succeeded},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(queue.items()[i].outcome, expected[i].outcome);
        EXPECT_EQ(queue.items()[i].skip, expected[i].skip);
        EXPECT_EQ(queue.result(i).verdict, expected[i].verdict);
    }
    EXPECT_TRUE(queue.isFinished());
    EXPECT_EQ(queue.current(), -1);
    EXPECT_FALSE(queue.itemDetail(2, false).isEmpty());
    EXPECT_NE(queue.itemDetail(2, false), queue.itemDetail(2, true));
    EXPECT_TRUE(queue.itemDetail(0, false).isEmpty()) << queue.itemDetail(0, false).toStdString();

    // The last module received the image after its tag, as it was when the queue began.
    QFile received(dir_.filePath("received.bin"));
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    EXPECT_EQ(received.readAll(), original.mid(4));
    ASSERT_TRUE(queue.image() && queue.image()->image);
    EXPECT_EQ(queue.image()->image->bytes, original);
}

// A cancel while the first module is being searched gives that attempt up (nothing was sent to
// it) and skips the rest; no module is woken after it.
TEST_F(UpgradeQueueLoopback, CancelGivesUpTheSearchAndSkipsTheRest)
{
    UpgradeQueue queue({target(10, "027700000042"), target(11, "027700000043"), target(12, "027700000044", KindNone),
                        target(13, "027700000045")},
                       image_, UpgradeTimings{20000, 500, 3});
    attach(queue);
    QSignalSpy started(&queue, &UpgradeQueue::itemStarted);
    QSignalSpy finished(&queue, &BatchSource::finished);
    queue.start();
    ASSERT_TRUE(p7test::waitFor([&] { return started.count() == 1; }, 3000));
    queue.cancel();
    ASSERT_TRUE(p7test::waitFor([&] { return finished.count() == 1; }, 3000));
    EXPECT_EQ(started.count(), 1);
    // A module of kind none keeps its own reason.
    const SkipReason reasons[] = {SkipReason::Cancelled, SkipReason::Cancelled, SkipReason::NotSupported,
                                  SkipReason::Cancelled};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(queue.items()[i].outcome, BatchOutcome::Skipped) << i;
        EXPECT_EQ(queue.items()[i].skip, reasons[i]) << i;
    }
    EXPECT_FALSE(queue.engine().running());

    // Cancelled before it began: nothing starts, every module is skipped, the end still comes.
    UpgradeQueue unstarted({target(10, "027700000042"), target(11, "027700000043")}, image_);
    attach(unstarted);
    QSignalSpy neverStarted(&unstarted, &UpgradeQueue::itemStarted);
    QSignalSpy ended(&unstarted, &BatchSource::finished);
    unstarted.cancel();
    ASSERT_TRUE(p7test::waitFor([&] { return ended.count() == 1; }, 3000));
    EXPECT_EQ(neverStarted.count(), 0);
    for (const BatchItem& item : unstarted.items())
        EXPECT_EQ(item.skip, SkipReason::Cancelled);
}

// What cannot start an attempt (no image chosen, a target on none of the PC's segments) skips that
// module with its reason, in either language, and the queue goes on; no targets finish at once.
TEST_F(UpgradeQueueLoopback, ARefusedStartSkipsWithItsReason)
{
    UpgradeQueue noImage({target(10, "027700000042")}, QString(), UpgradeTimings{2000, 500, 3});
    attach(noImage);
    UpgradeQueue elsewhere({p7test::moduleAt("10.99.0.5", "027700000042", KindXC, "10.99.0.1")}, image_, UpgradeTimings{2000, 500, 3});
    attach(elsewhere);
    UpgradeQueue none({}, image_);
    QSignalSpy a(&noImage, &BatchSource::finished), b(&elsewhere, &BatchSource::finished), c(&none, &BatchSource::finished);
    noImage.start();
    elsewhere.start();
    none.start();
    ASSERT_TRUE(p7test::waitFor([&] { return a.count() && b.count() && c.count(); }, 3000));
    for (UpgradeQueue* q : {&noImage, &elsewhere}) {
        EXPECT_EQ(q->items()[0].outcome, BatchOutcome::Skipped);
        EXPECT_EQ(q->items()[0].skip, SkipReason::NotBuilt);
        EXPECT_FALSE(q->itemDetail(0, false).isEmpty());
        EXPECT_NE(q->itemDetail(0, false), q->itemDetail(0, true));
    }
    EXPECT_NE(noImage.itemDetail(0, false), elsewhere.itemDetail(0, false));
}

// In each module's attempt the other modules of the queue are not answered (a late one would
// take this one's address and image, and its row would credit this one); each is answered in
// its own attempt, and told in the others'.
TEST(UpgradeQueueScripted, AnotherModuleOfTheQueueIsNotAnsweredInThisOnesAttempt)
{
    using p7test::ScriptedBootLoader;
    ScriptedBootLoader module;
    QTemporaryDir dir;
    const QString image = dir.filePath("image.bin");
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(QByteArray("LB01") + QByteArray(600, 'x')) == 604);
    file.close();
    UpgradeQueue queue({p7test::moduleAt(module.moduleIP(), "027700000042", KindXB, module.subnet + "1"),
                        p7test::moduleAt(module.subnet + "11", "027700000099", KindXB, module.subnet + "1")},
                       image, UpgradeTimings{5000, 1000, 3});
    module.attach(queue.engine());
    QSignalSpy started(&queue, &UpgradeQueue::itemStarted);
    QSignalSpy finished(&queue, &BatchSource::finished);
    queue.start();
    const struct {
        ScriptedBootLoader::Mac asks, answered;
        const char* told;
    } attempts[] = {{ScriptedBootLoader::OtherMac, ScriptedBootLoader::TargetMac, "02 77 00 00 00 99"},
                    {ScriptedBootLoader::TargetMac, ScriptedBootLoader::OtherMac, "02 77 00 00 00 42"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(p7test::waitFor([&] { return started.count() == i + 1; }, 3000));
        ASSERT_TRUE(module.wokenWithin(2000));
        module.sendRequest(attempts[i].asks, "LB01");
        EXPECT_FALSE(module.nextOffer(attempts[i].asks, 300));
        module.sendRequest(attempts[i].answered, "LB01");
        const auto offer = module.nextOffer(attempts[i].answered, 2000);
        ASSERT_TRUE(offer);
        EXPECT_EQ(QString("%1.%2.%3.%4").arg(offer->clientIP[0]).arg(offer->clientIP[1]).arg(offer->clientIP[2]).arg(offer->clientIP[3]),
                  queue.items()[std::size_t(i)].target.ip);
        const QList<UpgradeNote>& notes = queue.result(i).notes;
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes[0].kind, UpgradeNote::Kind::QueuedModule);
        EXPECT_EQ(notes[0].mac, attempts[i].told);
        if (i == 0) {
            module.fetchUpTo(2);  // 512 bytes, then the final 88
            ASSERT_TRUE(p7test::waitFor([&] { return queue.result(0).verdict.has_value(); }, 3000));
            EXPECT_EQ(queue.result(0).verdict, UpgradeVerdict::Succeeded);
        }
    }
    // The second module is played only up to its boot reply: given up before its first block.
    queue.cancel();
    ASSERT_TRUE(p7test::waitFor([&] { return finished.count() == 1; }, 3000));
    EXPECT_EQ(queue.result(1).verdict, UpgradeVerdict::Cancelled);
}

}  // namespace
