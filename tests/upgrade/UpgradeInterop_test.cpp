// SPDX-License-Identifier: GPL-3.0-or-later
// An independent TFTP client fetches the image from the engine: Debian's curl, run from the
// target's namespace as a module would fetch it.
#include "UpgradeLabFixture.h"

using namespace p7;
using namespace p7test;

class UpgradeInteropLab : public UpgradeLab {};

TEST_F(UpgradeInteropLab, CurlDownloadsTheImageWithoutItsTag)
{
    const QString image = writeImage(QByteArrayLiteral("XA07"), 300 * 1024 + 123);
    UpgradeEngine engine;
    EngineRecord record(engine);
    engine.setLocalIP(PcIP1);
    ASSERT_EQ(engine.start({M1IP, SimMAC, image}), UpgradeStart::Started);

    const QString out = m_dir.filePath("curl.bin");
    LabProcess curl("m1", "curl", {"--silent", "--show-error", "--tftp-no-options", "--local-port", "13633",
                                   "--output", out, "tftp://10.77.1.1/firmware.bin"});
    ASSERT_TRUE(curl.waitForExit(60000));
    EXPECT_EQ(curl.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(curl.process().exitCode(), 0);
    ASSERT_TRUE(waitFor([&] { return !record.verdicts.empty(); }, 10000));
    EXPECT_EQ(record.verdicts.front(), UpgradeVerdict::Succeeded);
    EXPECT_EQ(readFile(out), readFile(image).mid(4));
}
