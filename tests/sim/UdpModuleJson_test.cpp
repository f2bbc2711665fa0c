// SPDX-License-Identifier: GPL-3.0-or-later
// The modules' JSON and "--module" form: the keys of the restart time and the faults, the errors a
// technician gets for a bad value, and a state that is itself a config of the same modules.
#include "UdpModuleJson.h"

#include <gtest/gtest.h>

using namespace p7sim;

namespace {

// Checks the text and JSON forms of a simulated module's config in both directions. One test feeds
// specs to moduleFromSpec and looks at the config or the error text; the other turns a config into
// a module, writes its state with moduleToJson and reads that back with moduleFromJson. The specs
// extend the one valid base below, so a refusal comes from the keys added to it.
const QString Base = "ip=10.0.0.5,mac=020000000005";

TEST(SimModuleJson, TakesTheFaultKeysAndRefusesBadValues)
{
    struct Case {
        QString spec;
        const char* error;  // empty: accepted
    } cases[] = {
        {Base + ",restartMs=1000,fault=late-duplicate-ack,duplicateMs=20", ""},
        {Base + ",fault=refuse-port,refuseWith=P", ""},
        {Base + ",fault=refuse-base", ""},
        {Base + ",fault=impostor,impersonate=02:00:00:00:00:99", ""},
        {Base + ",fault=other-address,answerFromIp=10.0.0.6", ""},
        {Base + ",fault=impostor", "\"impersonate\""},
        {Base + ",fault=other-address", "\"answerFromIp\""},
        {Base + ",fault=other-address,answerFromIp=10.0.0", "\"answerFromIp\""},
        {Base + ",fault=refuse-port,refuseWith=K", "\"refuseWith\""},
        {Base + ",restartMs=-1", "\"restartMs\""},
        {Base + ",restartMs=soon", "\"restartMs\""},
        {Base + ",duplicateMs=600001", "\"duplicateMs\""},
        {Base + ",fault=late-duplicate", "unknown \"fault\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec.toStdString());
        QString error;
        const auto config = moduleFromSpec(c.spec, error);
        // An empty c.error makes *c.error == 0 true, so a config is expected. The contains check
        // below holds for any text when c.error is empty, so it only bites on refused rows, where
        // the error has to name the offending key.
        EXPECT_EQ(config.has_value(), *c.error == 0) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
    }
    QString error;
    const auto config = moduleFromSpec(Base + ",restartMs=1000,fault=refuse-port,refuseWith=P", error);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->restartMs, 1000);
    EXPECT_EQ(config->fault, UdpFault::RefusePort);
    EXPECT_EQ(config->refuseWith, p7::udp::VerdictPswdErr);
    // The spec gives no duplicateMs, so this is the default.
    EXPECT_EQ(config->duplicateMs, 550);
}

TEST(SimModuleJson, AStateIsAConfigOfTheSameModules)
{
    const QString specs[] = {
        Base + ",restartMs=900,fault=late-duplicate-ack,duplicateMs=20",
        Base + ",fault=refuse-port,refuseWith=P",
        Base + ",fault=impostor,impersonate=020000000099",
        Base + ",fault=other-address,answerFromIp=10.0.0.6",
    };
    for (const QString& spec : specs) {
        SCOPED_TRACE(spec.toStdString());
        QString error;
        const auto config = moduleFromSpec(spec, error);
        ASSERT_TRUE(config) << error.toStdString();
        // The module has handled no datagram yet, so its state shows the start address and zero
        // counts, even when the fault makes it answer commands from elsewhere.
        const QJsonObject state = moduleToJson(UdpModule(*config));
        const auto again = moduleFromJson(state, error);
        ASSERT_TRUE(again) << error.toStdString();
        EXPECT_EQ(again->fault, config->fault);
        EXPECT_EQ(again->restartMs, config->restartMs);
        EXPECT_EQ(again->duplicateMs, config->duplicateMs);
        EXPECT_EQ(again->refuseWith, config->refuseWith);
        EXPECT_EQ(again->impersonate, config->impersonate);
        EXPECT_EQ(again->answerFromIp, config->answerFromIp);
        EXPECT_EQ(state.value("answersFrom").toString(), "10.0.0.5");
        // The fallback -1 tells a missing key from a real count of 0.
        EXPECT_EQ(state.value("counts").toObject().value("baseWrites").toInt(-1), 0);
    }
}

}  // namespace
