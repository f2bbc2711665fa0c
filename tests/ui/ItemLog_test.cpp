// SPDX-License-Identifier: GPL-3.0-or-later
// The operation log's line of each module is composed from the operation alone, in the results
// window's words: the log and the window never tell a module's end two ways.
#include "BatchResults.h"
#include "BatchResultsModel.h"
#include "ItemLog.h"
#include "LogPane.h"
#include "ModuleBatch.h"
#include "UdpDatagrams.h"
#include "Unit_AppLang.h"
#include "Unit_Public.h"
#include "WindowTexts.h"

#include "EventLoopWait.h"
#include "LoopbackModules.h"
#include "TestModules.h"

#include <gtest/gtest.h>

using namespace p7;

namespace {

class ItemLog : public looptest::LoopbackModules {
protected:
    void SetUp() override
    {
        InitBuiltInAppLang();
        LoopbackModules::SetUp();
    }
    void TearDown() override { FreeAppLang(); }
};

TEST_F(ItemLog, EachModulesLineSaysWhatItsRowSaysInBothLanguages)
{
    // The module acknowledges, the stranger refuses the login, the old one takes no commands.
    playModules();
    const Module refusing = at(strangerIP_, "02 77 00 00 00 99", KindXB);
    const Module old = at(pc_.chopped(1) + "51", "02 77 00 00 00 51", KindNone);
    const Module modules[] = {target(), refusing, old};
    const struct {
        UiLanguage language;
        QString line;  // %1 MAC, %2 address, %3 the row's outcome
    } cases[] = {{UiLanguage::English, " Factory reset — %1 (%2): %3"}, {UiLanguage::Chinese, " 恢复出厂设置 — %1（%2）：%3"}};
    for (const auto& c : cases) {
        SetUiLanguage(c.language);
        ModuleBatch batch(*udp_, {modules[0], modules[1], modules[2]});
        LogPane logs;
        LogItemEnds(batch, logs, [] { return windowText(WindowText::CommandReset); });
        BatchResultsWindow w(batch, {"Press 1", "Press 2", "Old"}, ResultsCommand(WindowText::CommandReset));
        batch.runCommand(CmdFactoryReset);
        ASSERT_TRUE(p7test::waitFor([&] { return batch.isFinished(); }, 3000));
        const QStringList lines = logs.sessionOperationLines();
        ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
        for (int r = 0; r < 3; ++r) {
            const QStringList line = lines.filter(modules[r].macText());
            ASSERT_EQ(line.size(), 1) << r;
            EXPECT_EQ(line[0].toStdString(),
                      c.line.arg(modules[r].macText(), modules[r].ip, w.model()->cellText(r, BatchResultsModel::OutcomeColumn))
                          .toStdString());
        }
    }
    SetUiLanguage(UiLanguage::English);
}

}  // namespace
