// SPDX-License-Identifier: GPL-3.0-or-later
// The operation log's line of one module, from the operation object alone: every outcome in
// both languages, a skip's reason before its detail, an upgrade's version before.
#include "ItemLine.h"

#include <gtest/gtest.h>

namespace {

using namespace p7;

// An operation whose items end as a test says.
class PlayedOperation : public BatchSource {
public:
    PlayedOperation(std::vector<Module> targets, bool upgrades) : BatchSource(std::move(targets)), upgrades_(upgrades) {}
    void cancel() override {}
    bool upgradesFirmware() const override { return upgrades_; }
    void end(BatchOutcome outcome, SkipReason skip = SkipReason::None, const QString& detail = {})
    {
        endItem(0, outcome, skip, detail);
    }

private:
    bool upgrades_;
};

Module module()
{
    Module m;
    m.ip = "10.77.1.10";
    m.mac = *MacAddress::parse("00 1A 2B 3C 4D 5E");
    m.version = 2005;
    m.kind = KindXB;
    return m;
}

TEST(ItemLine, NamesTheOperationTheModuleAndItsOutcomeWithWhatTheOutcomeDoesNotSay)
{
    const struct {
        BatchOutcome outcome;
        SkipReason skip;
        QString detail;
        bool chinese;
        bool upgrades;
        QString line;
    } cases[] = {
        {BatchOutcome::Done, SkipReason::None, {}, false, false, " Restart — 00 1A 2B 3C 4D 5E (10.77.1.10): done"},
        {BatchOutcome::Done, SkipReason::None, {}, true, false, " Restart — 00 1A 2B 3C 4D 5E（10.77.1.10）：完成"},
        {BatchOutcome::NoAnswer, SkipReason::None, "the base block went through", false, false,
         " Restart — 00 1A 2B 3C 4D 5E (10.77.1.10): no answer: the base block went through"},
        {BatchOutcome::LoginRejected, SkipReason::None, {}, true, false,
         " Restart — 00 1A 2B 3C 4D 5E（10.77.1.10）：登录被拒绝"},
        {BatchOutcome::Skipped, SkipReason::Cancelled, {}, false, false,
         " Restart — 00 1A 2B 3C 4D 5E (10.77.1.10): skipped: cancelled before anything was sent"},
        {BatchOutcome::Skipped, SkipReason::NotSupported, {}, false, false,
         " Restart — 00 1A 2B 3C 4D 5E (10.77.1.10): skipped: the module's firmware is not supported"},
        // What could not be made says it alone.
        {BatchOutcome::Skipped, SkipReason::NotBuilt, "an XC module, the profile is for XB", false, false,
         " Restart — 00 1A 2B 3C 4D 5E (10.77.1.10): skipped: an XC module, the profile is for XB"},
        {BatchOutcome::Done, SkipReason::None, {}, false, true,
         " Restart — 00 1A 2B 3C 4D 5E (10.77.1.10, was version 2005): done"},
        {BatchOutcome::ModuleError, SkipReason::None, {}, true, true,
         " Restart — 00 1A 2B 3C 4D 5E（10.77.1.10，原版本 2005）：模块错误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        PlayedOperation op({module()}, c.upgrades);
        EXPECT_EQ(ItemOutcomeWords(op, 0, c.chinese).toStdString(), c.chinese ? "等待中" : "waiting");
        op.end(c.outcome, c.skip, c.detail);
        const ItemLine line = ItemEndLine(op, 0, "Restart", c.chinese);
        EXPECT_EQ(line.text.toStdString(), c.line.toStdString());
        EXPECT_EQ(line.done, c.outcome == BatchOutcome::Done);
    }
}

}  // namespace
