// SPDX-License-Identifier: GPL-3.0-or-later
// Faults a real network and a real boot loader bring, each at the moment the test chooses,
// against the engine on loopback: a lost final block, the module's ERROR packet, requests with
// another hardware tag or address, and giving up before the first block.
#include "ScriptedFixture.h"

#include <QElapsedTimer>

using namespace p7;
using namespace p7test;

namespace {

// A lost final block (or its acknowledgement) is sent again like any other block: one resend
// finishes the upgrade; with none answered the resends run out as for any block.
TEST_F(UpgradeScripted, TheFinalBlockIsResentUntilItsAcknowledgementComes)
{
    // Long enough that the test's own answers, on the same busy event loop, come before the next
    // resend.
    constexpr int ResendMs = 400, Resends = 4;
    const QString file = image(600);  // block 1: 512 bytes, final block 2: 88
    struct Case {
        const char* name;
        int ackAfterSends;  // the final block's acknowledgement follows this send of it; 0: never
        UpgradeVerdict verdict;
    };
    const Case cases[] = {
        {"acknowledged after one resend", 2, UpgradeVerdict::Succeeded},
        {"acknowledged after the last resend", 1 + Resends, UpgradeVerdict::Succeeded},
        {"never acknowledged", 0, UpgradeVerdict::TimedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpgradeEngine engine(UpgradeTimings{10000, ResendMs, Resends});
        module.attach(engine);
        Record record(engine);
        ASSERT_EQ(engine.start(target(file)), UpgradeStart::Started);
        module.fetchUpTo(1);
        int sends = 0;
        while (true) {
            const ScriptedBlock block = module.nextBlock(4 * ResendMs);
            if (block.number < 0)
                break;
            EXPECT_EQ(block.number, 2);
            EXPECT_EQ(block.length, 88);
            if (++sends == c.ackAfterSends)
                module.sendAck(2);
        }
        ASSERT_TRUE(record.verdictWithin(2000));
        EXPECT_EQ(record.verdicts, std::vector<UpgradeVerdict>{c.verdict});
        const int expectedSends = c.ackAfterSends ? c.ackAfterSends : 1 + Resends;
        EXPECT_EQ(sends, expectedSends);
        ASSERT_EQ(record.blocks.size(), static_cast<std::size_t>(1 + expectedSends));
        for (int i = 1; i <= expectedSends; ++i)
            EXPECT_EQ(record.blocks[i], (Record::Block{2, 88, i > 1}));
        EXPECT_EQ(record.statuses.back(), c.ackAfterSends ? upgradekey::Success : upgradekey::TimeOut);
        engine.exit();
    }
}

// The module's ERROR ends the attempt at once, with its code and text; an ERROR from another
// address or another port of the module's address is ignored.
TEST_F(UpgradeScripted, TheModulesErrorEndsTheAttemptAtOnce)
{
    constexpr int ResendMs = 3000;
    UpgradeEngine engine(UpgradeTimings{10000, ResendMs, 9});
    module.attach(engine);
    Record record(engine);
    ASSERT_EQ(engine.start(target(image(5 * 512 + 10))), UpgradeStart::Started);
    module.fetchUpTo(1);
    ASSERT_EQ(module.nextBlock(5000).number, 2);

    QUdpSocket otherPort, otherAddress;
    ASSERT_TRUE(otherPort.bind(QHostAddress(module.moduleIP()), 0));
    ASSERT_TRUE(otherAddress.bind(QHostAddress(module.subnet + "11"), ScriptPorts.moduleTransfer));
    module.sendError(3, "Disk full", &otherPort);
    module.sendError(3, "Disk full", &otherAddress);
    waitFor(100);
    EXPECT_TRUE(record.verdicts.empty());
    EXPECT_TRUE(engine.running());

    QElapsedTimer clock;
    clock.start();
    module.sendError(3, "Disk full");
    ASSERT_TRUE(record.verdictWithin(1000));
    EXPECT_LT(clock.elapsed(), ResendMs / 2);  // not after resends
    EXPECT_EQ(record.verdicts, std::vector<UpgradeVerdict>{UpgradeVerdict::Failed});
    EXPECT_EQ(record.statuses.back(), upgradekey::Failed);
    ASSERT_TRUE(engine.verdictReason());
    EXPECT_EQ(engine.verdictReason()->kind, UpgradeNote::Kind::ModuleError);
    EXPECT_EQ(engine.verdictReason()->code, 3);
    EXPECT_EQ(engine.verdictReason()->text, "Disk full");
    ASSERT_EQ(record.notes.size(), 1u);
    EXPECT_EQ(record.notes[0], *engine.verdictReason());
    EXPECT_TRUE(upgradeNoteText(record.notes[0], false).contains("error 3: Disk full"));
    EXPECT_TRUE(upgradeReasonText(record.notes[0], true).contains(QString::fromUtf8("模块错误 3：Disk full")));
    // nothing more reaches the module; the ports are free again
    EXPECT_EQ(module.nextBlock(ResendMs + 500).number, -1);
    EXPECT_TRUE(endpointsClosed());
    EXPECT_EQ(record.blocks.size(), 2u);
}

// A request with another tag that reports no mismatch is not answered, as before, but said:
// once per module and tag, and as the reason of the search's time-out. Answering a request
// after it takes the reason back.
TEST_F(UpgradeScripted, ARequestWithAnotherTagIsToldAndExplainsTheTimeOut)
{
    const QString file = image(600);
    for (bool thenTheRightTag : {false, true}) {
        SCOPED_TRACE(thenTheRightTag ? "then the right tag" : "only another tag");
        UpgradeEngine engine(UpgradeTimings{1500, 200, 3});
        module.attach(engine);
        Record record(engine);
        ASSERT_EQ(engine.start(target(file)), UpgradeStart::Started);
        for (int i = 0; i < 3; ++i)
            module.sendRequest(ScriptedBootLoader::TargetMac, "XB02");
        EXPECT_FALSE(module.nextOffer(ScriptedBootLoader::TargetMac, 200));
        if (thenTheRightTag) {
            module.sendRequest(ScriptedBootLoader::TargetMac, Tag);
            EXPECT_TRUE(module.nextOffer(ScriptedBootLoader::TargetMac, 1000));
        }
        ASSERT_TRUE(record.verdictWithin(4000));
        EXPECT_EQ(record.verdicts, std::vector<UpgradeVerdict>{UpgradeVerdict::TimedOut});
        ASSERT_EQ(record.notes.size(), 1u);
        const UpgradeNote& told = record.notes[0];
        EXPECT_EQ(told.kind, UpgradeNote::Kind::TagDiffers);
        EXPECT_EQ(told.mac, "02 77 00 00 00 42");
        EXPECT_EQ(told.moduleTag, "XB02");
        EXPECT_EQ(told.imageTag, Tag);
        EXPECT_EQ(upgradeNoteText(told, false),
                  "Module 02 77 00 00 00 42 asks with hardware tag XB02, the image is for LB01: not answered.");
        if (thenTheRightTag)
            EXPECT_FALSE(engine.verdictReason());
        else
            EXPECT_EQ(engine.verdictReason(), told);
    }
}

// A request from another hardware address than the target's is answered (a boot loader may
// present another one) and told with that address, and the verdict names it: not a plain
// success. Another address reporting a mismatch does not end the target's attempt.
TEST_F(UpgradeScripted, ARequestFromAnotherHardwareAddressIsAnsweredAndNamedInTheVerdict)
{
    UpgradeEngine engine(UpgradeTimings{5000, 500, 3});
    module.attach(engine);
    Record record(engine);
    ASSERT_EQ(engine.start(target(image(700))), UpgradeStart::Started);
    EXPECT_TRUE(module.wokenWithin(1000));
    module.sendRequest(ScriptedBootLoader::OtherMac, "XB02", 1);
    EXPECT_FALSE(module.nextOffer(ScriptedBootLoader::OtherMac, 200));
    EXPECT_TRUE(record.verdicts.empty());
    EXPECT_TRUE(engine.running());
    module.sendRequest(ScriptedBootLoader::OtherMac, Tag);
    const auto offer = module.nextOffer(ScriptedBootLoader::OtherMac, 2000);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->file, "firmware.bin");
    ASSERT_EQ(record.notes.size(), 2u);
    EXPECT_EQ(record.notes[0].kind, UpgradeNote::Kind::TagDiffers);
    EXPECT_EQ(record.notes[1].kind, UpgradeNote::Kind::OtherModule);
    EXPECT_EQ(record.notes[1].mac, "02 77 00 00 00 99");
    EXPECT_TRUE(upgradeNoteText(record.notes[1], false).contains("02 77 00 00 00 99"));

    module.fetchUpTo(1);
    ASSERT_EQ(module.nextBlock(2000).number, 2);
    module.sendAck(2);
    ASSERT_TRUE(record.verdictWithin(2000));
    EXPECT_EQ(record.verdicts, std::vector<UpgradeVerdict>{UpgradeVerdict::ServedOther});
    EXPECT_FALSE(record.statuses.contains(upgradekey::Success));
    ASSERT_TRUE(engine.verdictReason());
    EXPECT_EQ(engine.verdictReason()->kind, UpgradeNote::Kind::OtherModule);
    EXPECT_EQ(upgradeReasonText(*engine.verdictReason(), false), "Image served to MAC 02 77 00 00 00 99, not the target.");
    // The target's own request tells nothing and ends in a plain success.
    engine.exit();
    Record again(engine);
    ASSERT_EQ(engine.start(target(image(700))), UpgradeStart::Started);
    module.sendRequest(ScriptedBootLoader::TargetMac, Tag);
    EXPECT_TRUE(module.nextOffer(ScriptedBootLoader::TargetMac, 2000));
    module.fetchUpTo(1);
    ASSERT_EQ(module.nextBlock(2000).number, 2);
    module.sendAck(2);
    ASSERT_TRUE(again.verdictWithin(2000));
    EXPECT_EQ(again.verdicts, std::vector<UpgradeVerdict>{UpgradeVerdict::Succeeded});
    EXPECT_TRUE(again.notes.empty());
    EXPECT_FALSE(engine.verdictReason());
    engine.exit();
}

// From Program until the first data block the attempt can be given up: its ports close and
// nothing more reaches the module. Once a block has gone, it cannot.
TEST_F(UpgradeScripted, CancelBeforeTheFirstBlockOnly)
{
    const QString file = image(3 * 512);
    for (bool offered : {false, true}) {
        SCOPED_TRACE(offered ? "after the boot reply" : "while searching");
        UpgradeEngine engine(UpgradeTimings{5000, 300, 3});
        module.attach(engine);
        Record record(engine);
        ASSERT_EQ(engine.start(target(file)), UpgradeStart::Started);
        EXPECT_TRUE(engine.cancellable());
        if (offered) {
            module.sendRequest(ScriptedBootLoader::TargetMac, Tag);
            ASSERT_TRUE(module.nextOffer(ScriptedBootLoader::TargetMac, 2000));
        }
        EXPECT_TRUE(engine.cancel());
        EXPECT_EQ(record.verdicts, std::vector<UpgradeVerdict>{UpgradeVerdict::Cancelled});
        EXPECT_FALSE(engine.running());
        EXPECT_FALSE(engine.cancellable());
        EXPECT_EQ(record.cancellable, (std::vector<bool>{true, false}));
        EXPECT_TRUE(endpointsClosed());
        module.sendRequest(ScriptedBootLoader::TargetMac, Tag);
        module.sendReadRequest();
        EXPECT_FALSE(module.nextOffer(ScriptedBootLoader::TargetMac, 300));
        EXPECT_EQ(module.nextBlock(700).number, -1);  // not even after the resend interval
        EXPECT_FALSE(engine.cancel());
        EXPECT_EQ(record.verdicts.size(), 1u);
    }

    UpgradeEngine engine(UpgradeTimings{5000, 300, 3});
    module.attach(engine);
    Record record(engine);
    ASSERT_EQ(engine.start(target(file)), UpgradeStart::Started);
    module.sendReadRequest();
    ASSERT_EQ(module.nextBlock(2000).number, 1);
    EXPECT_FALSE(engine.cancellable());
    EXPECT_FALSE(engine.cancel());
    EXPECT_TRUE(engine.running());
    EXPECT_TRUE(record.verdicts.empty());
    module.sendAck(1);
    EXPECT_EQ(module.nextBlock(2000).number, 2);
    engine.exit();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
