// SPDX-License-Identifier: GPL-3.0-or-later
// The module login: the one the credentials dialog set is the login of the next start, and a
// read refused for its login is read again by the dialog's OK, and only then.
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "MacAddress.h"
#include "WindowActions.h"

#include "ModuleLogin.h"
#include "Unit_Pswd.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace p7;
using namespace uitest;

class LoginInWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        w().show();
        bindInLoopback(f.udp);
        addRows(w(), {{"127.0.0.10", "a", "00 1A 2B 3C 4D 5E", "2005", KindXB, 0},
                      {"127.0.0.11", "b", "00 1A 2B 3C 4D 5F", "2005", KindXB, 0}});
    }
    TFrm_Main& w() { return *f.window; }
    TFrm_Pswd& pswd() { return f.windows->pswd(); }
    // The read commands sent since the spy started, as the MAC each names.
    static QStringList readsIn(const QSignalSpy& sent)
    {
        QStringList macs;
        for (const QList<QVariant>& args : sent) {
            const Bytes b = args[0].value<Bytes>();
            if (b.size() == 22 && b[2] == CmdReadParam)
                macs << QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(b.data() + 3), 6).toHex().toUpper());
        }
        return macs;
    }
    MainWindowFixture f;
};

TEST_F(LoginInWindow, OkAfterARefusedReadReadsThatModuleAgainWithTheNewLogin)
{
    clickRow(w(), 1);
    QSignalSpy sent(&f.udp, &TUdpSvr::OnRawSent);
    refuseLoginFrom(w(), "127.0.0.11");
    ASSERT_TRUE(waitFor([&] { return pswd().isVisible(); }, 500));
    child<QLineEdit>(&pswd(), "edt_Paswd")->setText("1234");
    QTest::mouseClick(child<QPushButton>(&pswd(), "btn_OK"), Qt::LeftButton);
    waitFor([&] { return !readsIn(sent).isEmpty(); }, 500);  // paced after the first read
    EXPECT_EQ(readsIn(sent), QStringList{"001A2B3C4D5F"});
    // Kept for that module; the default login stays as it was.
    EXPECT_EQ(f.udp.loginFor(*MacAddress::parse("001A2B3C4D5F")).password, "1234");
    EXPECT_EQ(f.udp.login().password, "admin");
    EXPECT_EQ(deviceList(w())->selectedRow(), 1);
    // The read carries the new password (bytes 15-20 of the command).
    const Bytes read = sent.last()[0].value<Bytes>();
    EXPECT_EQ(std::string(read.begin() + 15, read.begin() + 19), "1234");
}

TEST_F(LoginInWindow, CancelOrADialogOpenedFromTheMenuReadsNothing)
{
    for (const bool fromMenu : {false, true}) {
        SCOPED_TRACE(fromMenu ? "opened from the menu" : "cancelled");
        clickRow(w(), 0);
        QSignalSpy sent(&f.udp, &TUdpSvr::OnRawSent);
        if (fromMenu) {
            w().findChild<QAction*>("mni_Pswd")->trigger();
            QTest::mouseClick(child<QPushButton>(&pswd(), "btn_OK"), Qt::LeftButton);
        } else {
            refuseLoginFrom(w(), "127.0.0.10");
            ASSERT_TRUE(waitFor([&] { return pswd().isVisible(); }, 500));
            QTest::mouseClick(child<QPushButton>(&pswd(), "btn_Cancel"), Qt::LeftButton);
            // A later OK from the menu does not bring the refused read back.
            w().findChild<QAction*>("mni_Pswd")->trigger();
            QTest::mouseClick(child<QPushButton>(&pswd(), "btn_OK"), Qt::LeftButton);
        }
        EXPECT_FALSE(pswd().isVisible());
        waitFor(20);  // a read would have left by now, paced or not
        EXPECT_TRUE(readsIn(sent).isEmpty());
    }
}

TEST(StoredLogin, TheLoginOfTheDialogIsTheLoginOfTheNextStart)
{
    MainWindowFixture f;
    TFrm_Pswd& pswd = f.windows->pswd();
    child<QLineEdit>(&pswd, "edt_UsrName")->setText("tech");
    child<QLineEdit>(&pswd, "edt_Paswd")->setText("9z9z");
    pswd.show();
    QTest::mouseClick(child<QPushButton>(&pswd, "btn_OK"), Qt::LeftButton);
    f.window->close();  // saves the settings

    // The next start in the same folders, from the factory login.
    f.udp.setLogin({FactoryLoginUser(), FactoryLoginPassword()});
    f.windows = std::make_unique<ProgramWindows>(MainParts{&f.udp, &f.serial, f.cfg.get(), f.dirs, {}}, f.upgrade);
    EXPECT_EQ(f.udp.login(), (Login{"tech", "9z9z"}));
    EXPECT_EQ(child<QLineEdit>(&f.windows->pswd(), "edt_UsrName")->text(), "tech");
    f.window = &f.windows->main();
}
