// SPDX-License-Identifier: GPL-3.0-or-later
// Upgrades driven from the window, as a technician would, against p7sim's boot loader in the
// network lab: the buttons, the status line, the progress bar and the verdicts the window shows.
#include "UpgradeLabFixture.h"

#include "ProgramStyle.h"
#include "UiText.h"
#include "Unit_AppLang.h"
#include "frmUpgrade.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QUdpSocket>

#include <memory>

using namespace p7;
using namespace p7test;

namespace {

const QByteArray Tag = QByteArrayLiteral("XB02");
const QString SimMACText = QStringLiteral("02004C112233");  // as the device menu hands it over

class UpgradeWindowLab : public UpgradeLab {
protected:
    void SetUp() override
    {
        UpgradeLab::SetUp();
        if (IsSkipped())
            return;
        UseProgramFont();
        InitBuiltInAppLang();
        SetUiLanguage(UiLanguage::English);
    }
    void TearDown() override { FreeAppLang(); }

    // A window over an engine with the given timings, opened for the lab's first module.
    void open(UpgradeTimings timings, const QString& image, const QString& localIP = PcIP1)
    {
        m_window.reset();
        m_record.reset();
        m_engine = std::make_unique<UpgradeEngine>(timings);
        m_record = std::make_unique<EngineRecord>(*m_engine);
        const TCfgFile settings(m_dir.filePath("P7Cfg.ini").toStdString(), m_dir.filePath("key").toStdString());
        m_window = std::make_unique<Tfrm_Upgrade>(*m_engine, settings);
        m_window->setLocalIP(localIP);
        m_window->setTarget(M1IP, SimMACText);
        m_window->findChild<QLineEdit*>("edt_BinFileName")->setText(image);
        QObject::connect(progressBar(), &QProgressBar::valueChanged, progressBar(),
                         [this](int value) { m_progress.push_back(value); });
        m_window->showModal();
    }
    void program() { QTest::mouseClick(button("btn_Program"), Qt::LeftButton); }
    bool waitForVerdict(int timeoutMs) { return waitFor([&] { return !m_record->verdicts.empty(); }, timeoutMs); }

    QPushButton* button(const char* name) const { return m_window->findChild<QPushButton*>(name); }
    QProgressBar* progressBar() const { return m_window->findChild<QProgressBar*>("pb1"); }
    QString status() const { return m_window->findChild<QLabel*>("lbl_Info")->text(); }
    bool buttonsEnabled() const { return button("btn_Program")->isEnabled() && button("btn_Exit")->isEnabled(); }

    std::unique_ptr<UpgradeEngine> m_engine;
    std::unique_ptr<EngineRecord> m_record;
    std::unique_ptr<Tfrm_Upgrade> m_window;
    std::vector<int> m_progress;
};

}  // namespace

TEST_F(UpgradeWindowLab, UpgradeToSuccess)
{
    const QString image = writeImage(Tag, 20 * 512 + 77);
    auto sim = startBootSim("m1", image);
    // Opened with no row chosen: the attempt finds the PC's address on the module's segment.
    open(UpgradeTimings::defaults(), image, QString());

    // What a user could do while the blocks go out.
    int blocksSeen = 0, buttonsOnDuringTransfer = 0;
    bool closed = false, escaped = false;
    QObject::connect(m_engine.get(), &UpgradeEngine::blockSent, m_window.get(), [&](int block) {
        ++blocksSeen;
        buttonsOnDuringTransfer += button("btn_Program")->isEnabled() + button("btn_Exit")->isEnabled();
        if (block == 3) {
            closed = m_window->close();
            QTest::keyClick(m_window.get(), Qt::Key_Escape);
            escaped = !m_window->isVisible();
        }
    });
    program();
    EXPECT_FALSE(buttonsEnabled());
    ASSERT_TRUE(waitForVerdict(60000));

    EXPECT_EQ(m_record->verdicts.front(), UpgradeVerdict::Succeeded);
    EXPECT_EQ(blocksSeen, 21);
    EXPECT_EQ(buttonsOnDuringTransfer, 0);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(escaped);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(m_window->localIP(), PcIP1);  // kept for later attempts

    // the progress bar reached 100 with the final block, then went to 0 with the verdict
    ASSERT_GE(m_progress.size(), 2u);
    EXPECT_EQ(m_progress[m_progress.size() - 2], 100);
    EXPECT_EQ(m_progress.back(), 0);
    EXPECT_EQ(progressBar()->value(), 0);
    EXPECT_EQ(status(), langText("lang_Hint_UpSuccess"));
    EXPECT_TRUE(buttonsEnabled());
    EXPECT_TRUE(m_window->findChild<QPlainTextEdit*>("edt_Detail")->isHidden());

    ASSERT_TRUE(sim->waitForLine(QStringLiteral("done %1").arg(20 * 512 + 77), 5000));
    EXPECT_EQ(readFile(m_simOut), readFile(image).mid(4));

    // Exit now closes the window
    QTest::mouseClick(button("btn_Exit"), Qt::LeftButton);
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(UpgradeWindowLab, FailureVerdictsLeaveTheWindowReadyAgain)
{
    struct Case {
        const char* name;
        bool takePort;           // another program holds the TFTP port
        const char* key;
        bool detail;             // the cause is shown below the buttons
        UpgradeVerdict verdict;
    };
    const Case cases[] = {
        // no module answers the wake datagram: the search times out
        {"time-out", false, "lang_Hint_UpTimeOut", false, UpgradeVerdict::TimedOut},
        {"port in use", true, "lang_Hint_Upfailed", true, UpgradeVerdict::Failed},
    };
    const QString image = writeImage(Tag, 2000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QUdpSocket holder;
        if (c.takePort) {
            ASSERT_TRUE(holder.bind(QHostAddress(PcIP1), 69, QAbstractSocket::DontShareAddress));
        }
        open(UpgradeTimings{400, 200, 9}, image);
        program();
        ASSERT_TRUE(waitForVerdict(10000));
        EXPECT_EQ(m_record->verdicts.front(), c.verdict);
        EXPECT_EQ(status(), langText(c.key));
        EXPECT_TRUE(buttonsEnabled());
        EXPECT_EQ(progressBar()->value(), 0);
        auto* detail = m_window->findChild<QPlainTextEdit*>("edt_Detail");
        EXPECT_EQ(!detail->isHidden(), c.detail);
        if (c.detail) {
            EXPECT_TRUE(detail->toPlainText().contains(":69")) << detail->toPlainText().toStdString();
        }
        EXPECT_TRUE(m_window->close());
    }
}

TEST_F(UpgradeWindowLab, TargetOnNoLocalSegmentShowsTheMessageBox)
{
    const QString image = writeImage(Tag, 2000);
    open(UpgradeTimings{400, 200, 9}, image, QString());
    m_window->setTarget(QStringLiteral("10.77.9.5"), SimMACText);  // the PC has no 10.77.9.x address
    program();
    auto* box = m_window->findChild<QMessageBox*>("msg_Upgrade");
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), langText("lang_Hint_UpNoSamNetwork"));
    EXPECT_TRUE(status().isEmpty());
    EXPECT_FALSE(m_engine->running());
    EXPECT_TRUE(m_window->localIP().isEmpty());
    EXPECT_TRUE(buttonsEnabled());
    box->accept();
}
