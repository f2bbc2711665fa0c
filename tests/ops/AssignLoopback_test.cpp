// SPDX-License-Identifier: GPL-3.0-or-later
// Modules fresh from the factory, on one loopback address played by p7sim: each is given its own
// address and found there again (none swapped), each with its own verdict, and a module that
// refuses the default login in a batch of modules that take it succeeds with its own login.
#include "AddressAssignment.h"
#include "AddressPlan.h"
#include "EventLoopWait.h"
#include "LoopbackSubnet.h"
#include "ModuleBatch.h"
#include "Unit_AppLang.h"
#include "Unit_Udp.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace p7;

namespace {

const char* const Macs[] = {"02 77 00 00 00 33", "02 77 00 00 00 31", "02 77 00 00 00 32", "02 77 00 00 00 34"};
constexpr int Locked = 3;  // its password is 1234

class AssignLoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUiLanguage(UiLanguage::English);
        subnet_ = p7test::randomLoopbackSubnet();
        statePath_ = dir_.filePath("state.json");
        QStringList args{"udp", "--bind", subnet_ + "255", "--own-addresses", "--state", statePath_};
        for (int i = 0; i < 4; ++i)
            args << "--module"
                 << QStringLiteral("ip=%1,mac=%2,kind=%3,restartMs=150%4")
                        .arg(subnet_ + "250", QString(Macs[i]).remove(' '), i == 2 ? "XC" : "XB",
                             i == Locked ? ",password=1234" : "");
        sim_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim_.start(QStringLiteral(P7SIM_PATH), args);
        ASSERT_TRUE(sim_.waitForStarted(5000));
        ASSERT_TRUE(p7test::waitFor([&] { return QFile::exists(statePath_); }, 10000));
        udp_ = std::make_unique<TUdpSvr>(LoopbackScope((subnet_ + "1").toStdString(), (subnet_ + "255").toStdString()));
        udp_->setAnswerWaitMs(400);
        udp_->setStepSpacingMs(30);
        QObject::connect(udp_.get(), &TUdpSvr::OnDeviceFound, [this](const Module& m) { found_.push_back(m); });
        udp_->Search();
        ASSERT_TRUE(p7test::waitFor([&] { return found_.size() >= 4; }, 3000));
        std::sort(found_.begin(), found_.end(), [](const Module& a, const Module& b) { return a.mac < b.mac; });
    }
    void TearDown() override
    {
        sim_.terminate();
        sim_.waitForFinished(5000);
    }

    // Where the simulator says each module answers from now, by MAC.
    QMap<QString, QString> answersFrom() const
    {
        QFile file(statePath_);
        file.open(QIODevice::ReadOnly);
        QMap<QString, QString> out;
        for (const QJsonValue& v : QJsonDocument::fromJson(file.readAll()).object().value("modules").toArray())
            out.insert(v.toObject().value("mac").toString(), v.toObject().value("answersFrom").toString());
        return out;
    }

    AddressPlan rangePlan(const std::vector<Module>& modules, const QString& first)
    {
        AddressUse use;
        use.found = found_;
        auto s = ParseAddressSettings(first, "255.255.255.0", {}, false, true, AddressScope{true});
        EXPECT_TRUE(std::holds_alternative<AddressSettings>(s));
        return PlanRange(modules, std::get<AddressSettings>(s), use);
    }

    QTemporaryDir dir_;
    QString subnet_, statePath_;
    QProcess sim_;
    std::unique_ptr<TUdpSvr> udp_;
    std::vector<Module> found_;
};

}  // namespace

TEST_F(AssignLoopback, EachModuleIsFoundAgainAtItsOwnNewAddress)
{
    // In MAC order: ...31, ...32 (XC), ...33 (the locked one, ...34, stays out of this range).
    std::vector<Module> modules(found_.begin(), found_.begin() + 3);
    const AddressPlan plan = rangePlan(modules, subnet_ + "21");
    ASSERT_EQ(plan.assignments().size(), 3u);
    AddressAssignment assignment(*udp_, plan);
    assignment.setTiming({300, 3000, 200});
    int searches = 0;
    QObject::connect(&assignment, &AddressAssignment::searchingAgain, [&] { ++searches; });
    assignment.start();
    ASSERT_TRUE(p7test::waitFor([&] { return assignment.isFinished(); }, 15000));
    const QMap<QString, QString> now = answersFrom();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const BatchItem& item = assignment.items()[std::size_t(i)];
        const QString address = subnet_ + QString::number(21 + i);
        EXPECT_EQ(item.outcome, BatchOutcome::Done);
        EXPECT_EQ(assignment.plannedAddress(i), address);
        EXPECT_EQ(assignment.foundAddress(i), address);
        EXPECT_EQ(item.target.ip, address);
        EXPECT_EQ(assignment.itemDetail(i, false), "now at " + address);
        // The module the plan named is the one that went there: none swapped.
        EXPECT_EQ(now.value(modules[std::size_t(i)].macText()), address);
    }
    EXPECT_EQ(now.value(Macs[Locked]), subnet_ + "250");
    EXPECT_GE(searches, 1);
}

TEST_F(AssignLoopback, AModuleNotFoundAgainIsReportedWritten)
{
    // Written, then looked for no time at all: it is reported written and not found.
    std::vector<Module> modules{found_[0]};
    const AddressPlan plan = rangePlan(modules, subnet_ + "40");
    AddressAssignment assignment(*udp_, plan);
    assignment.setTiming({0, 0, 50});
    assignment.start();
    ASSERT_TRUE(p7test::waitFor([&] { return assignment.isFinished(); }, 10000));
    const BatchItem& item = assignment.items()[0];
    EXPECT_EQ(item.outcome, BatchOutcome::NoAnswer);
    EXPECT_EQ(assignment.itemDetail(0, false), "written, not found at " + subnet_ + "40 within 0 s");
}

TEST_F(AssignLoopback, EachModuleIsAskedWithItsOwnLogin)
{
    // One batch: three modules take the default login, the fourth refuses it...
    ModuleBatch first(*udp_, found_);
    first.runCommand(CmdRestart);
    ASSERT_TRUE(p7test::waitFor([&] { return first.isFinished(); }, 8000));
    for (std::size_t i = 0; i < found_.size(); ++i)
        EXPECT_EQ(first.items()[i].outcome, i == Locked ? BatchOutcome::LoginRejected : BatchOutcome::Done) << i;
    p7test::waitFor([] { return false; }, 300);  // the restarts

    // ...and takes its own, kept for its MAC, while the others keep the default.
    const MacAddress locked = found_[Locked].mac;
    udp_->setLoginLookup([locked](const MacAddress& mac) -> std::optional<Login> {
        return mac == locked ? std::optional<Login>(Login{FactoryLoginUser(), "1234"}) : std::nullopt;
    });
    EXPECT_EQ(udp_->loginFor(locked).password, "1234");
    EXPECT_EQ(udp_->loginFor(found_[0].mac), udp_->login());
    ModuleBatch again(*udp_, found_);
    again.runCommand(CmdRestart);
    ASSERT_TRUE(p7test::waitFor([&] { return again.isFinished(); }, 8000));
    for (std::size_t i = 0; i < found_.size(); ++i)
        EXPECT_EQ(again.items()[i].outcome, BatchOutcome::Done) << i;
}
