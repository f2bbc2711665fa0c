// SPDX-License-Identifier: GPL-3.0-or-later
// Where a module is, is where its answers come from: after an assignment a module that names its
// new address but still answers from its old one is not done, and a module that came back at an
// address another module answers from too fails, with both named. p7sim plays the modules on a
// loopback subnet of the test's own.
#include "AddressAssignment.h"
#include "AddressPlan.h"
#include "EventLoopWait.h"
#include "LoopbackSubnet.h"
#include "Unit_AppLang.h"
#include "Unit_Udp.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace p7;

namespace {

const QString Stale = "02 77 00 00 00 41";     // names its new address, answers from its old one
const QString Mover = "02 77 00 00 00 42";     // takes its new address
const QString Sitting = "02 77 00 00 00 43";   // sits at the mover's new address, unseen by the plan

class AssignSender : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUiLanguage(UiLanguage::English);
        subnet_ = p7test::randomLoopbackSubnet();
        statePath_ = dir_.filePath("state.json");
        QStringList args{"udp", "--bind", subnet_ + "255", "--own-addresses", "--state", statePath_};
        const auto module = [&](const QString& last, const QString& mac, const QString& extra) {
            args << "--module"
                 << QStringLiteral("ip=%1,mac=%2,kind=XB,restartMs=100%3").arg(subnet_ + last, QString(mac).remove(' '), extra);
        };
        module("30", Stale, ",fault=stale-sender");
        module("31", Mover, "");
        module("21", Sitting, "");
        sim_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim_.start(QStringLiteral(P7SIM_PATH), args);
        ASSERT_TRUE(sim_.waitForStarted(5000));
        ASSERT_TRUE(p7test::waitFor([&] { return QFile::exists(statePath_); }, 10000));
        udp_ = std::make_unique<TUdpSvr>(LoopbackScope((subnet_ + "1").toStdString(), (subnet_ + "255").toStdString()));
        udp_->setAnswerWaitMs(400);
        udp_->setStepSpacingMs(30);
        QObject::connect(udp_.get(), &TUdpSvr::OnDeviceFound, [this](const Module& m) { found_.push_back(m); });
        udp_->Search();
        ASSERT_TRUE(p7test::waitFor([&] { return found_.size() >= 3; }, 3000));
    }
    void TearDown() override
    {
        sim_.terminate();
        sim_.waitForFinished(5000);
    }

    Module foundModule(const QString& mac) const
    {
        for (const Module& m : found_)
            if (m.macText() == mac)
                return m;
        ADD_FAILURE() << "not found: " << mac.toStdString();
        return {};
    }

    // The one module given first, as a plan that saw only the modules named in seen.
    std::unique_ptr<AddressAssignment> assign(const QString& mac, const QString& first, const QStringList& seen)
    {
        AddressUse use;
        for (const QString& s : seen)
            use.found.push_back(foundModule(s));
        auto settings = ParseAddressSettings(first, "255.255.255.0", {}, false, true, AddressScope{true});
        EXPECT_TRUE(std::holds_alternative<AddressSettings>(settings));
        const AddressPlan plan = PlanRange({foundModule(mac)}, std::get<AddressSettings>(settings), use);
        EXPECT_EQ(plan.assignments().size(), 1u);
        auto assignment = std::make_unique<AddressAssignment>(*udp_, plan);
        assignment->setTiming({300, 1500, 200});
        assignment->start();
        EXPECT_TRUE(p7test::waitFor([&] { return assignment->isFinished(); }, 15000));
        return assignment;
    }

    QTemporaryDir dir_;
    QString subnet_, statePath_;
    QProcess sim_;
    std::unique_ptr<TUdpSvr> udp_;
    std::vector<Module> found_;
};

}  // namespace

TEST_F(AssignSender, AModuleThatNamesItsNewAddressButAnswersFromItsOldIsNotDone)
{
    const auto assignment = assign(Stale, subnet_ + "40", {Stale, Mover, Sitting});
    const BatchItem& item = assignment->items()[0];
    EXPECT_EQ(item.outcome, BatchOutcome::OtherAddress);
    EXPECT_EQ(assignment->itemDetail(0, false),
              QStringLiteral("written, it names %1 but answers from %2").arg(subnet_ + "40", subnet_ + "30"));
    EXPECT_TRUE(assignment->foundAddress(0).isEmpty());
}

TEST_F(AssignSender, TwoModulesBackAtOneAddressAreAFailureNamingBoth)
{
    // The plan never saw the module at .21 (it was off): the mover is given .21 and comes back
    // where that module answers too.
    const auto assignment = assign(Mover, subnet_ + "21", {Stale, Mover});
    const BatchItem& item = assignment->items()[0];
    EXPECT_EQ(item.outcome, BatchOutcome::ModuleError);
    EXPECT_EQ(assignment->itemDetail(0, false),
              QStringLiteral("two modules answer from %1: %2, %3").arg(subnet_ + "21", Mover, Sitting));
}

TEST_F(AssignSender, AModuleAloneAtItsNewAddressIsDone)
{
    const auto assignment = assign(Mover, subnet_ + "22", {Stale, Mover, Sitting});
    EXPECT_EQ(assignment->items()[0].outcome, BatchOutcome::Done);
    EXPECT_EQ(assignment->itemDetail(0, false), "now at " + subnet_ + "22");
}
