// SPDX-License-Identifier: GPL-3.0-or-later
// The upgrade window over a real engine on loopback, against a boot loader the test plays:
// an image that is no regular file, Exit (and Esc and the close box) before and after the first
// block, a status line and log that follow the language and start empty at each opening, the
// line that says which image is served, and a verdict that names another module served.
#include "DialogTestSupport.h"
#include "ScriptedBootLoader.h"
#include "UiTestSupport.h"

#include "OwnTexts.h"
#include "UiText.h"
#include "UpgradeEngine.h"
#include "frmUpgrade.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <functional>
#include <memory>

using namespace p7;
using namespace p7test;
using uitest::child;

namespace {

const QByteArray Tag = QByteArrayLiteral("LB01");

class UpgradeWindowAttempt : public uitest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_module.attach(m_engine);
        const TCfgFile settings(m_dir.filePath("P7Cfg.ini").toStdString(), m_dir.filePath("key").toStdString());
        m_window = std::make_unique<Tfrm_Upgrade>(m_engine, settings);
        QObject::connect(&m_engine, &UpgradeEngine::finished, [this](UpgradeVerdict v) { m_verdicts.push_back(v); });
    }
    // The window opened for the module with this image.
    void open(const QString& image)
    {
        m_window->setLocalIP(m_module.pcIP());
        m_window->setTarget(m_module.moduleIP(), QString(ScriptedBootLoader::targetMacText()).remove(' '));
        child<QLineEdit>(m_window.get(), "edt_BinFileName")->setText(image);
        m_window->showModal();
    }
    QString image(qsizetype payload, const QString& name = "image.bin")
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Tag + QByteArray(payload, '\x5A'));
        return file.fileName();
    }
    void program() { QTest::mouseClick(button("btn_Program"), Qt::LeftButton); }
    QPushButton* button(const char* name) const { return child<QPushButton>(m_window.get(), name); }
    QString status() const { return child<QLabel>(m_window.get(), "lbl_Info")->text(); }
    QPlainTextEdit* log() const { return child<QPlainTextEdit>(m_window.get(), "edt_Detail"); }
    bool verdictWithin(int ms) { return waitFor([&] { return !m_verdicts.empty(); }, ms); }

    QTemporaryDir m_dir;
    ScriptedBootLoader m_module;
    UpgradeEngine m_engine{UpgradeTimings{600, 1000, 3}};  // no resend while the test looks
    std::unique_ptr<Tfrm_Upgrade> m_window;
    std::vector<UpgradeVerdict> m_verdicts;
};

}  // namespace

// A named pipe as the image: Program returns at once (open() would wait for a writer), with the
// failed verdict, its reason and the path in the log; no module is woken.
TEST_F(UpgradeWindowAttempt, AnImageThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    const QString pipe = m_dir.filePath("firmware.bin");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    open(pipe);
    program();
    EXPECT_EQ(m_verdicts, std::vector<UpgradeVerdict>{UpgradeVerdict::Failed});
    EXPECT_EQ(status(), " Upgrade failed! The image is not a regular file.");
    EXPECT_FALSE(log()->isHidden());
    EXPECT_TRUE(log()->toPlainText().contains(pipe)) << log()->toPlainText().toStdString();
    EXPECT_TRUE(log()->toPlainText().contains("named pipe"));
    EXPECT_TRUE(button("btn_Program")->isEnabled());
    EXPECT_TRUE(button("btn_Exit")->isEnabled());
    EXPECT_FALSE(m_module.wokenWithin(200));
}

// Until the first block Exit, Esc and the close box each cancel the attempt: the window stays
// with the cancelled status, nothing reaches the module after that, and the next Exit closes.
TEST_F(UpgradeWindowAttempt, ExitEscAndCloseCancelUntilTheFirstBlock)
{
    const QString file = image(2000);
    const std::pair<const char*, std::function<void(Tfrm_Upgrade&)>> ways[] = {
        {"Exit", [](Tfrm_Upgrade& w) { QTest::mouseClick(w.findChild<QPushButton*>("btn_Exit"), Qt::LeftButton); }},
        {"Esc", [](Tfrm_Upgrade& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"close box", [](Tfrm_Upgrade& w) { w.close(); }},
    };
    for (const auto& [name, cancel] : ways) {
        SCOPED_TRACE(name);
        m_verdicts.clear();
        open(file);
        program();
        ASSERT_TRUE(m_engine.running());
        EXPECT_FALSE(button("btn_Program")->isEnabled());
        EXPECT_TRUE(button("btn_Exit")->isEnabled());
        EXPECT_EQ(button("btn_Exit")->toolTip(), ownText(OwnText::UpgradeExitCancels));
        m_module.sendRequest(ScriptedBootLoader::TargetMac, Tag);
        ASSERT_TRUE(m_module.nextOffer(ScriptedBootLoader::TargetMac, 2000));

        cancel(*m_window);
        EXPECT_EQ(m_verdicts, std::vector<UpgradeVerdict>{UpgradeVerdict::Cancelled});
        EXPECT_TRUE(m_window->isVisible());
        EXPECT_EQ(status(), " Upgrade cancelled: no firmware was sent.");
        EXPECT_TRUE(button("btn_Program")->isEnabled());
        EXPECT_TRUE(button("btn_Exit")->toolTip().isEmpty());
        m_module.sendReadRequest();
        EXPECT_EQ(m_module.nextBlock(700).number, -1);

        QTest::mouseClick(button("btn_Exit"), Qt::LeftButton);
        EXPECT_FALSE(m_window->isVisible());
    }
}

// Once a block has gone the module is writing its flash: Exit is off and says why, Esc and the
// close box do nothing, and the attempt runs to its verdict.
TEST_F(UpgradeWindowAttempt, AfterTheFirstBlockTheWindowWaitsForTheVerdict)
{
    open(image(600));
    program();
    m_module.sendReadRequest();
    ASSERT_EQ(m_module.nextBlock(2000).number, 1);
    EXPECT_FALSE(button("btn_Exit")->isEnabled());
    EXPECT_EQ(button("btn_Exit")->toolTip(), ownText(OwnText::UpgradeExitWhileWriting));
    EXPECT_EQ(button("btn_Exit")->accessibleDescription(), button("btn_Exit")->toolTip());
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_window->close());
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_engine.running());
    // the hint follows the language
    SetUiLanguage(UiLanguage::Chinese);
    m_window->applyTexts();
    EXPECT_TRUE(button("btn_Exit")->toolTip().startsWith(QString::fromUtf8("模块正在写入新固件")));

    m_module.sendAck(1);
    ASSERT_EQ(m_module.nextBlock(2000).number, 2);
    m_module.sendAck(2);
    ASSERT_TRUE(verdictWithin(2000));
    EXPECT_EQ(m_verdicts.front(), UpgradeVerdict::Succeeded);
    EXPECT_TRUE(button("btn_Exit")->isEnabled());
    EXPECT_TRUE(button("btn_Exit")->toolTip().isEmpty());
}

// The verdict, its reason and the log follow a language switch; reopened (for another module),
// the window shows nothing of the attempt before.
TEST_F(UpgradeWindowAttempt, StatusAndLogFollowTheLanguageAndEachOpeningStartsEmpty)
{
    open(image(600));
    program();
    m_module.sendRequest(ScriptedBootLoader::TargetMac, "XB02");  // another tag, no mismatch reported
    ASSERT_TRUE(verdictWithin(3000));
    ASSERT_EQ(m_verdicts.front(), UpgradeVerdict::TimedOut);
    EXPECT_EQ(status(), " Upgrade time out! Module tag XB02, image tag LB01.");
    EXPECT_EQ(log()->toPlainText(),
              "Module 02 77 00 00 00 42 asks with hardware tag XB02, the image is for LB01: not answered.");

    SetUiLanguage(UiLanguage::Chinese);
    m_window->applyTexts();
    EXPECT_EQ(status(), QString::fromUtf8(" 升级超时！ 模块标签 XB02，固件标签 LB01。"));
    EXPECT_TRUE(log()->toPlainText().startsWith(QString::fromUtf8("模块 02 77 00 00 00 42 的硬件标签为 XB02")));
    uitest::expectTextsFit(m_window.get(), {"lbl_Info"});

    SetUiLanguage(UiLanguage::English);
    m_window->applyTexts();
    uitest::expectTextsFit(m_window.get(), {"lbl_Info"});
    QTest::mouseClick(button("btn_Exit"), Qt::LeftButton);
    ASSERT_FALSE(m_window->isVisible());
    m_window->setTarget("127.0.0.99", "027700000099");
    m_window->showModal();
    EXPECT_TRUE(status().isEmpty());
    EXPECT_TRUE(log()->isHidden());
    EXPECT_EQ(child<QProgressBar>(m_window.get(), "pb1")->value(), 0);
}

// A cancelled attempt's status is the program's own text, in either language.
TEST_F(UpgradeWindowAttempt, TheCancelledStatusFollowsTheLanguage)
{
    open(image(600));
    program();
    QTest::mouseClick(button("btn_Exit"), Qt::LeftButton);
    ASSERT_EQ(m_verdicts, std::vector<UpgradeVerdict>{UpgradeVerdict::Cancelled});
    SetUiLanguage(UiLanguage::Chinese);
    m_window->applyTexts();
    EXPECT_EQ(status(), QString::fromUtf8(" 升级已取消，未向模块发送固件。"));
    uitest::expectTextsFit(m_window.get(), {"lbl_Info"});
}

// The line under the file field says what Program will serve: it follows the field, and once an
// attempt begins it is the image read then. A request answered from another hardware address
// makes the verdict line name it instead of a success.
TEST_F(UpgradeWindowAttempt, TheImageLineAndAVerdictThatNamesAnotherModule)
{
    auto identity = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        return QStringLiteral("%1 bytes, hardware tag LB01, SHA-256 %2")
            .arg(bytes.size())
            .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    };
    auto* line = child<QLineEdit>(m_window.get(), "edt_ImageInfo");
    const QString small = image(100, "small.bin"), served = image(600);
    open(small);
    EXPECT_EQ(line->text(), identity(small));
    EXPECT_TRUE(line->isReadOnly());
    child<QLineEdit>(m_window.get(), "edt_BinFileName")->setText(served);
    EXPECT_EQ(line->text(), identity(served));
    image(300);  // rewritten before Program: the line shows the image the attempt reads
    program();
    EXPECT_EQ(line->text(), identity(served));
    EXPECT_TRUE(line->text().startsWith("304 bytes"));
    m_module.sendRequest(ScriptedBootLoader::OtherMac, Tag);
    ASSERT_TRUE(m_module.nextOffer(ScriptedBootLoader::OtherMac, 2000));
    m_module.fetchUpTo(1);
    ASSERT_TRUE(verdictWithin(2000));
    ASSERT_EQ(m_verdicts.front(), UpgradeVerdict::ServedOther);
    EXPECT_EQ(status(), " Image served to MAC 02 77 00 00 00 99, not the target.");
    EXPECT_TRUE(log()->toPlainText().contains("02 77 00 00 00 99"));
    EXPECT_TRUE(button("btn_Program")->isEnabled());
    SetUiLanguage(UiLanguage::Chinese);
    m_window->applyTexts();
    EXPECT_EQ(status(), QString::fromUtf8(" 固件已发送给 MAC 02 77 00 00 00 99，不是目标模块。"));
    uitest::expectTextsFit(m_window.get(), {"lbl_Info"});
}
