// SPDX-License-Identifier: GPL-3.0-or-later
// The upgrade window without the network: its settings, the checks before an attempt, the
// browse dialog, what it shows for the engine's reports and states, its layout and texts. The
// transfers themselves run in the lab (lab/UpgradeWindowLab_test.cpp).
#include "DialogTestSupport.h"
#include "UiTestSupport.h"

#include "UiText.h"
#include "UpgradeEngine.h"
#include "frmUpgrade.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace p7;
using uitest::child;

namespace {

// Fixture around a real engine that the tests seldom start: they emit its signals themselves and
// look at what the window makes of them. The engine is a member and each window a local of its
// test, so the window is destroyed before the engine it refers to.
class UpgradeWindow : public uitest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
    }
    // A new object on the same two paths at each call, so what a test saves through one is read by
    // the window made with another.
    TCfgFile settingsFile() const
    {
        return TCfgFile(m_dir.filePath("P7Cfg.ini").toStdString(), m_dir.filePath("key").toStdString());
    }
    std::unique_ptr<Tfrm_Upgrade> makeWindow()
    {
        return std::make_unique<Tfrm_Upgrade>(m_engine, settingsFile());
    }
    static QLineEdit* field(Tfrm_Upgrade& w, const char* name) { return child<QLineEdit>(&w, name); }
    static QString status(Tfrm_Upgrade& w) { return child<QLabel>(&w, "lbl_Info")->text(); }
    // True only when both are enabled. A false result does not say which one is off, so a test
    // that expects both off has to ask each button.
    static bool buttonsEnabled(Tfrm_Upgrade& w)
    {
        return child<QPushButton>(&w, "btn_Program")->isEnabled() && child<QPushButton>(&w, "btn_Exit")->isEnabled();
    }

    QTemporaryDir m_dir;
    UpgradeEngine m_engine{UpgradeTimings{300, 100, 9}};
};

}  // namespace

TEST_F(UpgradeWindow, SettingsAreReadAtCreationAndHandedBack)
{
    {
        // The block destroys this window before anything is saved; the window made later is a new
        // one and reads the saved file at its creation.
        auto window = makeWindow();  // no settings file yet
        EXPECT_EQ(window->settings(), TUpgradeSettings{});
        EXPECT_TRUE(field(*window, "edt_IP")->text().isEmpty());
    }
    TSettings saved;
    // In the order address, MAC, image path, as the three fields are checked below. The path holds
    // non-ASCII characters to show that UTF-8 survives saving, loading and display.
    saved.Upgrade = {"10.77.1.10", "02004C112233", "/srv/firmware/固件.bin"};
    TCfgFile file = settingsFile();
    ASSERT_TRUE(file.SaveSettings(saved));

    // The engine is given an address before the window exists, to show that the new window does
    // not present it as its own.
    m_engine.setLocalIP("10.77.1.1");
    auto window = makeWindow();
    EXPECT_EQ(field(*window, "edt_IP")->text(), "10.77.1.10");
    EXPECT_EQ(field(*window, "edt_MAC")->text(), "02004C112233");
    EXPECT_EQ(field(*window, "edt_BinFileName")->text(), QString::fromUtf8("/srv/firmware/固件.bin"));
    EXPECT_EQ(window->settings(), saved.Upgrade);
    EXPECT_TRUE(window->localIP().isEmpty());  // empty at creation

    // the device menu's target and the user's edits are what goes back
    window->setLocalIP("10.77.2.1");
    window->setTarget("10.77.2.10", "02004C445566");
    field(*window, "edt_BinFileName")->setText("/tmp/other.bin");
    EXPECT_EQ(window->localIP(), "10.77.2.1");
    // Nothing was saved in between: settings() gives what the fields hold now, not what was
    // loaded.
    EXPECT_EQ(window->settings(), (TUpgradeSettings{"10.77.2.10", "02004C445566", "/tmp/other.bin"}));
}

TEST_F(UpgradeWindow, ChecksBeforeAnAttemptShowTheirStatus)
{
    auto window = makeWindow();
    window->showModal();
    struct Case {
        const char* name;
        QString ip, mac, file;
        const char* key;
    };
    // Each case leaves one field empty and fills the other two, so the status can come from that
    // field alone. A missing address and a missing MAC share one text; a missing file has its own.
    const Case cases[] = {
        {"no address", "", "02004C112233", "/tmp/fw.bin", "lang_Hint_UpNoClient"},
        {"no MAC", "10.77.1.10", "", "/tmp/fw.bin", "lang_Hint_UpNoClient"},
        {"no file", "10.77.1.10", "02004C112233", "", "lang_Hint_UpNoFileName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->setTarget(c.ip, c.mac);
        field(*window, "edt_BinFileName")->setText(c.file);
        // The click is handled before mouseClick() returns, so the results can be checked at once
        // without waiting on the event loop.
        QTest::mouseClick(child<QPushButton>(window.get(), "btn_Program"), Qt::LeftButton);
        EXPECT_EQ(status(*window), langText(c.key));
        EXPECT_FALSE(m_engine.running());
        EXPECT_TRUE(buttonsEnabled(*window));
        EXPECT_EQ(child<QProgressBar>(window.get(), "pb1")->value(), 0);
        // A failed check is told in the status line alone; a message box would be found here as a
        // child of the window.
        EXPECT_EQ(window->findChild<QMessageBox*>(), nullptr);
    }
}

TEST_F(UpgradeWindow, TargetOnNoLocalSegmentOpensAMessageBoxWithoutBlocking)
{
    auto window = makeWindow();
    window->showModal();
    // Puts a known text in the status line first, so that the check after the box opens can tell
    // whether the message replaced it.
    emit m_engine.statusChanged("lang_Hint_UpNoClient", {});
    // The slot runs inside this emit. Were the box run with exec(), the emit would not return
    // until someone closed it, and the test would hang here.
    emit m_engine.messageRequested("lang_Hint_UpNoSamNetwork");
    auto* box = child<QMessageBox>(window.get(), "msg_Upgrade");
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);  // open(), not exec()
    EXPECT_EQ(box->text(), langText("lang_Hint_UpNoSamNetwork"));
    EXPECT_EQ(status(*window), langText("lang_Hint_UpNoClient"));  // the status line keeps its text
    box->accept();
    EXPECT_FALSE(box->isVisible());
    // the next time the same box opens again, in the current language
    SetUiLanguage(UiLanguage::Chinese);
    emit m_engine.messageRequested("lang_Hint_UpNoSamNetwork");
    // Still one box after two messages: it is reused, so the pointer taken at the first opening
    // stays valid. Its new text is set at opening, as applyTexts() is not called here.
    EXPECT_EQ(window->findChildren<QMessageBox*>().size(), 1);
    EXPECT_EQ(box->text(), QString::fromUtf8("请先设置模块与计算机在同一网段，否则无法升级。"));
    box->accept();
}

TEST_F(UpgradeWindow, BrowseOffersOnlyBinFilesAndFillsTheFileName)
{
    // An empty file is enough, since choosing it does not start an attempt; it has to exist
    // because the dialog accepts existing files only.
    QFile image(m_dir.filePath("xb.bin"));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.close();
    auto window = makeWindow();
    window->showModal();
    QTest::mouseClick(child<QPushButton>(window.get(), "btn_Browse"), Qt::LeftButton);
    auto* dialog = child<QFileDialog>(window.get(), "dlgOpen1");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"*.bin (*.bin)"});
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    dialog->setDirectory(m_dir.path());
    dialog->selectFile(image.fileName());
    // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the call
    // through the base still runs the file dialog's own version.
    static_cast<QDialog*>(dialog)->accept();  // as its Open button does
    EXPECT_EQ(field(*window, "edt_BinFileName")->text(), image.fileName());
    EXPECT_TRUE(window->isVisible());

    // opened again, it starts in the folder of the file chosen
    QTest::mouseClick(child<QPushButton>(window.get(), "btn_Browse"), Qt::LeftButton);
    // The pointer from the first opening is used again, so the dialog must outlive its acceptance.
    // Both paths go through QDir so that they compare in the same form.
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(m_dir.path()).absolutePath());
    dialog->reject();
    EXPECT_EQ(field(*window, "edt_BinFileName")->text(), image.fileName());
}

TEST_F(UpgradeWindow, DuringAnAttemptTheButtonsAreOffAndTheWindowStays)
{
    auto window = makeWindow();
    window->showModal();
    // The engine itself is idle; the window takes its state from the signal's argument, not from
    // asking running().
    emit m_engine.runningChanged(true);
    EXPECT_FALSE(child<QPushButton>(window.get(), "btn_Program")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(window.get(), "btn_Exit")->isEnabled());
    // close() returns false when the window ignores the close event. Esc takes another way,
    // through the dialog's key handling, so it is tried separately.
    EXPECT_FALSE(window->close());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());

    emit m_engine.progressChanged(100);
    emit m_engine.runningChanged(false);
    EXPECT_TRUE(buttonsEnabled(*window));
    // The end of an attempt leaves the bar as it was, at 100; it goes back to 0 only with Exit
    // below.
    EXPECT_EQ(child<QProgressBar>(window.get(), "pb1")->value(), 100);
    // Exit ends everything (progress back to 0) and hides the window, which keeps its fields
    window->setTarget("10.77.1.10", "02004C112233");
    QTest::mouseClick(child<QPushButton>(window.get(), "btn_Exit"), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(child<QProgressBar>(window.get(), "pb1")->value(), 0);
    EXPECT_EQ(field(*window, "edt_IP")->text(), "10.77.1.10");
}

TEST_F(UpgradeWindow, StatusLineAndDetailAsTheEngineReports)
{
    auto window = makeWindow();
    // The key selects the text and the second argument is appended to it: " Upgrade progress..."
    // and "57%" give the line expected next.
    emit m_engine.statusChanged("lang_Hint_UpProgress", "57%");
    EXPECT_EQ(status(*window), " Upgrade progress...57%");
    // The detail comes before the failed status, so this also shows that a later status does not
    // clear it.
    emit m_engine.detailChanged("Port 67 needs root or the CAP_NET_BIND_SERVICE capability");
    emit m_engine.statusChanged("lang_Hint_Upfailed", {});
    auto* detail = child<QPlainTextEdit>(window.get(), "edt_Detail");
    EXPECT_EQ(status(*window), " Upgrade failed!");  // the status line holds the status alone
    // isHidden() and not isVisible(): this window is never shown, and a child of a window that is
    // not shown is never visible, even when it is not hidden itself.
    EXPECT_FALSE(detail->isHidden());
    EXPECT_TRUE(detail->toPlainText().contains("CAP_NET_BIND_SERVICE"));
    emit m_engine.detailChanged({});  // a new attempt clears it
    EXPECT_TRUE(detail->isHidden());
}

TEST_F(UpgradeWindow, ApplyTextsPutsTheStatusInTheCurrentLanguage)
{
    // Set before the window is made, so the title checked next shows that the constructor already
    // uses the current language.
    SetUiLanguage(UiLanguage::Chinese);
    auto window = makeWindow();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("固件升级"));
    emit m_engine.statusChanged("lang_Hint_UpTimeOut", {});
    EXPECT_EQ(status(*window), QString::fromUtf8(" 升级超时！"));

    SetUiLanguage(UiLanguage::English);
    // The switch alone is not relied on: applyTexts() puts the texts in again. The status can
    // follow only because the window keeps its key and not just the finished text.
    window->applyTexts();
    EXPECT_EQ(status(*window), " Upgrade time out!");
    EXPECT_EQ(window->windowTitle(), "Firmware Upgrade");
    EXPECT_EQ(child<QPushButton>(window.get(), "btn_Program")->text(), "Program");
    EXPECT_EQ(child<QLabel>(window.get(), "lbl_MAC")->text(), "Client MAC Address:");

    // A status with its progress follows the language as well.
    emit m_engine.statusChanged("lang_Hint_UpProgress", "50%");
    SetUiLanguage(UiLanguage::Chinese);
    window->applyTexts();
    // The "50%" was sent once, before the switch, so the window has to keep the argument along
    // with the key.
    EXPECT_EQ(status(*window), QString::fromUtf8(" 升级进度...50%"));
    EXPECT_EQ(child<QPushButton>(window.get(), "btn_Exit")->text(), QString::fromUtf8("退 出"));
}

TEST_F(UpgradeWindow, LayoutFitsInBothLanguages)
{
    auto window = makeWindow();
    EXPECT_EQ(window->size(), QSize(342, 248));
    // Equal minimum and maximum mean a fixed size, so longer texts cannot make the window grow and
    // have to fit as it is.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint));
    EXPECT_EQ(field(*window, "edt_IP")->maxLength(), 15);
    EXPECT_EQ(field(*window, "edt_MAC")->maxLength(), 17);
    // Two lists, because the controls of the second lie inside the group boxes and would overlap
    // them if all were compared together.
    const QStringList placed = {"grp1", "grp2", "btn_Program", "btn_Exit", "edt_Detail", "lbl_Info", "pb1"};
    const QStringList inGroups = {"lbl_IP", "edt_IP", "lbl_MAC", "edt_MAC", "edt_BinFileName", "btn_Browse",
                                  "edt_ImageInfo"};
    const char* longest[] = {"lang_Hint_UpSuccess", "lang_Hint_BinNotMatch", "lang_Hint_UpNoFileName",
                             "lang_Hint_UpNoClient", "lang_Hint_UpReady"};
    for (UiLanguage language : {UiLanguage::Chinese, UiLanguage::English}) {
        SetUiLanguage(language);
        window->applyTexts();
        uitest::expectNoOverlaps(window.get(), placed);
        uitest::expectNoOverlaps(window.get(), inGroups);
        uitest::expectTextsFit(window.get(), {"grp1", "grp2", "lbl_IP", "lbl_MAC", "btn_Program", "btn_Exit"});
        for (const char* key : longest) {
            // Sent after the switch and applyTexts(), so each text is measured in the language of
            // this pass.
            emit m_engine.statusChanged(key, {});
            uitest::expectTextsFit(window.get(), {"lbl_Info"});
        }
    }
}

// The line under the file field: what the file is (size, hardware tag, SHA-256) or why it cannot
// be served, read when the window opens and when the field changes, in the current language,
// named for a screen reader; nothing for an empty field.
TEST_F(UpgradeWindow, TheImageLineSaysWhatTheFileIs)
{
    const QString good = m_dir.filePath("xc.bin"), tagOnly = m_dir.filePath("tag.bin");
    // The good image is the 4-byte tag and 1000 bytes, 1004 in all; the other stops after its tag.
    // Each file is closed at the end of its pass, so its bytes are on disk before the window reads
    // them.
    for (const auto& [path, bytes] : {std::pair{good, QByteArray("XC01") + QByteArray(1000, 'x')},
                                      std::pair{tagOnly, QByteArray("XC01")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    // The SHA-256 of exactly those 1004 bytes; a change to the tag, the filler or the length needs
    // a new digest.
    const QString digest = "d6fb633b77952c7c52aeebfc6a3e3c0f37022615cf59f77400b9715d86ca6e4e";
    auto window = makeWindow();
    window->showModal();
    auto* line = field(*window, "edt_ImageInfo");
    struct Case {
        const char* name;
        QString path;
        QString english;  // the whole line, or a part of it
        QString chinese;
    };
    const Case cases[] = {
        {"an image", good, "1004 bytes, hardware tag XC01, SHA-256 " + digest,
         QString::fromUtf8("1004 字节，硬件标签 XC01，SHA-256 ") + digest},
        {"only a tag", tagOnly, "holds no firmware after its 4-byte hardware tag", tagOnly},
        {"no such file", m_dir.filePath("missing.bin"), "No such file", "missing.bin"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUiLanguage(UiLanguage::English);
        window->applyTexts();
        field(*window, "edt_BinFileName")->setText(c.path);
        // An empty expectation is tested with isEmpty(), since contains("") is true for any text
        // and would prove nothing.
        EXPECT_TRUE(c.english.isEmpty() ? line->text().isEmpty() : line->text().contains(c.english))
            << line->text().toStdString();
        EXPECT_EQ(line->toolTip(), line->text());
        EXPECT_EQ(line->accessibleName(), "Image size, tag and SHA-256");
        SetUiLanguage(UiLanguage::Chinese);
        // The field is not touched after the switch, so the line must be put in the new language
        // by applyTexts() alone.
        window->applyTexts();
        EXPECT_TRUE(c.chinese.isEmpty() ? line->text().isEmpty() : line->text().contains(c.chinese))
            << line->text().toStdString();
    }
    // The file changed on disk is read again when the window opens again.
    field(*window, "edt_BinFileName")->setText(good);
    QFile f(good);
    // Truncating drops the old 1004 bytes, leaving 4 + 10 = 14. The close() that follows writes
    // them out before the window reads the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(QByteArray("XC02") + QByteArray(10, 'y')) == 14);
    f.close();
    window->hide();
    // The field's text has not changed, so only the opening can cause this second read. The
    // language is still Chinese from the last case, hence the text expected below.
    window->showModal();
    EXPECT_TRUE(line->text().startsWith(QString::fromUtf8("14 字节，硬件标签 XC02"))) << line->text().toStdString();
}
