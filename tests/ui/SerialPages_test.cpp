// SPDX-License-Identifier: GPL-3.0-or-later
// The serial tab of the main window against p7sim's serial modules on ptys: an XB and an XA
// module read into their pages, edited, saved and read back.
#include "MainWindowFixture.h"
#include "SaveController.h"
#include "PtyFixture.h"
#include "UiTestSupport.h"
#include "WindowActions.h"

#include "PageFill.h"
#include "ParamLayout.h"
#include "RecordTexts.h"
#include "SerialExchange.h"

#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace p7;
using namespace uitest;

namespace {

QByteArray settingsFor(const QString& device, int model)
{
    return "[System]\r\nLanguage=0\r\nLocalCom=" + device.toUtf8() + "\r\nXNum=" +
           QByteArray::number(model) + "\r\n";
}

// Reads over the serial tab and waits for the page and the closed port.
void serialRead(MainWindowFixture& f, int page)
{
    TFrm_Main& w = *f.window;
    QTest::mouseClick(child<QPushButton>(&w, "btn_ComRead"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shownPage(w) == page; }, 5000));
    ASSERT_TRUE(waitFor([&] { return !f.serial.busy(); }, 5000));
}

}  // namespace

TEST(SerialPages, AnXbModuleIsReadSavedAndReadBack)
{
    p7test::SimModule sim;
    ASSERT_TRUE(sim.start("xb")) << sim.error().toStdString();
    MainWindowFixture f(settingsFor(sim.device(), PageXB));
    TFrm_Main& w = *f.window;
    w.show();
    emit child<QTabWidget>(&w, "rzpgcntrl_Srch")->tabBar()->tabBarClicked(1);
    EXPECT_EQ(child<QComboBox>(&w, "cbb_SelectCom")->currentText(), sim.device());

    serialRead(f, PageXB);
    EXPECT_TRUE(f.opLines().contains("Read OK "));
    EXPECT_EQ(saves(w)->pageSource().channel, PageSource::Channel::Serial);
    typeInto(&w, "edt_ModName", "Serial-7");
    QTest::mouseClick(child<QPushButton>(&w, "btn_XBComSet"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !f.serial.busy() && !saves(w)->serialSaveReading(); }, 8000));
    EXPECT_EQ(sim.state().value("baseParam").toObject().value("ModName").toString(), "Serial-7");
    EXPECT_EQ(sim.state().value("writes").toInt(), 2);

    typeInto(&w, "edt_ModName", "");
    serialRead(f, PageXB);
    EXPECT_EQ(child<QLineEdit>(&w, "edt_ModName")->text(), "Serial-7");
}

TEST(SerialPages, AnXaModuleIsReadSavedAndReadBack)
{
    p7test::SimModule sim;
    ASSERT_TRUE(sim.start("xa")) << sim.error().toStdString();
    MainWindowFixture f(settingsFor(sim.device(), PageXA));
    TFrm_Main& w = *f.window;
    w.show();
    emit child<QTabWidget>(&w, "rzpgcntrl_Srch")->tabBar()->tabBarClicked(1);

    serialRead(f, PageXA);
    EXPECT_TRUE(child<QPushButton>(&w, "btn_ComSet")->isVisible());
    EXPECT_FALSE(child<QPushButton>(&w, "btn_XASet")->isVisible());
    typeInto(&w, "edt_DePort", "4660");
    QTest::mouseClick(child<QPushButton>(&w, "btn_ComSet"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !f.serial.busy() && !saves(w)->serialSaveReading(); }, 8000));
    EXPECT_EQ(sim.state().value("page").toObject().value("DePort").toString(), "4660");

    // A field that does not convert: nothing is sent, the field is named, "Error" stays.
    typeInto(&w, "edt_ModulePort", "70000");
    logs(w)->clearBoth();
    QTest::mouseClick(child<QPushButton>(&w, "btn_ComSet"), Qt::LeftButton);
    EXPECT_FALSE(f.serial.busy());
    EXPECT_EQ(f.opLines(), (QStringList{" Invalid value, nothing sent: Local Port", "Error"}));
    EXPECT_EQ(sim.state().value("writes").toInt(), 1);

    typeInto(&w, "edt_DePort", "1");
    serialRead(f, PageXA);
    EXPECT_EQ(child<QLineEdit>(&w, "edt_DePort")->text(), "4660");
}

// A save over the serial line builds on the blocks of the reply that filled the page: values no
// item shows and bytes no field names go back as the module sent them; only the edited field
// and the port block's bytes 8-11, which the layout sets to 0, change.
TEST(SerialPages, AnXbSaveKeepsEveryByteNobodyEdited)
{
    p7test::SimModule sim;
    ASSERT_TRUE(sim.start("xb")) << sim.error().toStdString();
    QByteArray base = QByteArray::fromHex(sim.state().value("base").toString().toLatin1());
    QByteArray port = QByteArray::fromHex(sim.state().value("port").toString().toLatin1());
    ASSERT_EQ(base.size(), BaseBlockLen);
    ASSERT_EQ(port.size(), PortBlockLen);
    base[0] = 0x5A;
    base[60] = 0x3C;
    port[layout::PortFlowControl] = 2;  // no item of the hidden flow-control list stands for 2
    port[layout::PortWorkMode] = 0;     // UDP: the Modbus list shows no item, its bit stays set
    port[layout::PortFlags] = static_cast<char>(port[layout::PortFlags] | layout::PortModbusBit | 0x80);
    port[9] = 0x77;
    port[59] = 0x11;
    {
        SerialExchange planter;
        planter.port().setPortName(sim.device());
        planter.setFinishWhenComplete(true);
        ASSERT_TRUE(planter.writeXbBlocks(Bytes(base.begin(), base.end()), Bytes(port.begin(), port.end())));
        ASSERT_TRUE(waitFor([&] { return !planter.busy(); }, 6000));
        ASSERT_TRUE(planter.outcome().complete());
    }

    MainWindowFixture f(settingsFor(sim.device(), PageXB));
    TFrm_Main& w = *f.window;
    w.show();
    emit child<QTabWidget>(&w, "rzpgcntrl_Srch")->tabBar()->tabBarClicked(1);
    serialRead(f, PageXB);
    typeInto(&w, "edt_ModName", "Kept-1");
    for (int save = 0; save < 2; ++save) {  // the second, with nothing edited since, writes nothing
        SCOPED_TRACE(save);
        QTest::mouseClick(child<QPushButton>(&w, "btn_XBComSet"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !f.serial.busy() && !saves(w)->serialSaveReading(); }, 8000));
        EXPECT_EQ(sim.state().value("writes").toInt(), 4);

        QByteArray baseExpected = base;
        const QByteArray name = QByteArray("Kept-1").leftJustified(layout::BaseModNameLen, '\0');
        baseExpected.replace(static_cast<qsizetype>(layout::BaseModName), name.size(), name);
        QByteArray portExpected = port;
        portExpected.replace(8, 4, QByteArray(4, '\0'));
        EXPECT_EQ(QByteArray::fromHex(sim.state().value("base").toString().toLatin1()).toHex(' '),
                  baseExpected.toHex(' '));
        EXPECT_EQ(QByteArray::fromHex(sim.state().value("port").toString().toLatin1()).toHex(' '),
                  portExpected.toHex(' '));
    }
    EXPECT_FALSE(f.opLines().join('\n').contains("Error"));
}

namespace {

// Another program's change over the same line, between the window's read and its save: the
// module read, one field changed, written back.
void changeFromOutside(const QString& device, bool xa)
{
    SerialExchange outside;
    outside.port().setPortName(device);
    outside.setFinishWhenComplete(true);
    std::optional<XaPageValues> body;
    std::optional<std::pair<XbPageValues, Bytes>> xb;
    QObject::connect(&outside, &SerialExchange::xaReply, [&](const XaPageValues& v) { body = v; });
    QObject::connect(&outside, &SerialExchange::xbParams,
                     [&](const TBaseParam& base, const TarrComParam& ports, const Bytes& blocks) {
                         XbPageValues v;
                         FillXbPage(v, base, ports);
                         xb = std::make_pair(v, blocks);
                     });
    ASSERT_TRUE(outside.read(xa ? KindXA : KindXB));
    ASSERT_TRUE(waitFor([&] { return !outside.busy(); }, 6000));
    if (xa) {
        ASSERT_TRUE(body);
        body->DeIP = "192.168.0.99";
        ASSERT_TRUE(outside.writeXaXc(*body));
    } else {
        ASSERT_TRUE(xb);
        xb->first.Base.ModName = "Outside";
        ASSERT_TRUE(outside.writeXb(xb->first, xb->second));
    }
    ASSERT_TRUE(waitFor([&] { return !outside.busy(); }, 6000));
    ASSERT_TRUE(outside.outcome().complete());
}

}  // namespace

// A serial save reads the module again first: with nothing edited it sends nothing; a module
// changed meanwhile is named and nothing is written until the user chooses; then the user's
// field alone goes over what the module holds now, the other program's change kept.
TEST(SerialPages, ASaveReadsTheModuleAgainAndWritesOnlyWhatTheUserChanged)
{
    struct Case {
        const char* model;
        int page;
        const char* save;
        const char* field;
        const char* value;
        const char* changedOutside;  // the field's name in the question
        int writesPerSave;
    };
    const Case cases[] = {
        {"xa", PageXA, "btn_ComSet", "edt_DePort", "4660", "DeIP", 1},
        {"xb", PageXB, "btn_XBComSet", "edt_RemotePort0", "6001", "ModName", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const bool xa = c.page == PageXA;
        p7test::SimModule sim;
        ASSERT_TRUE(sim.start(c.model)) << sim.error().toStdString();
        MainWindowFixture f(settingsFor(sim.device(), c.page));
        TFrm_Main& w = *f.window;
        w.show();
        emit child<QTabWidget>(&w, "rzpgcntrl_Srch")->tabBar()->tabBarClicked(1);
        serialRead(f, c.page);
        auto writes = [&] { return sim.state().value("writes").toInt(); };
        auto saveOver = [&] { return !f.serial.busy() && !saves(w)->serialSaveReading(); };
        const int atRead = writes();

        // Nothing edited: no read, no write.
        QTest::mouseClick(child<QPushButton>(&w, c.save), Qt::LeftButton);
        EXPECT_FALSE(f.serial.busy());
        EXPECT_TRUE(f.opLines().contains(recordText(RecordText::NothingEdited, false))) << f.opLines().join('\n').toStdString();
        EXPECT_EQ(writes(), atRead);

        changeFromOutside(sim.device(), xa);
        const int changed = writes();
        typeInto(&w, c.field, c.value);
        QTest::mouseClick(child<QPushButton>(&w, c.save), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return saves(w)->changedQuestion() != nullptr; }, 6000));
        QMessageBox* question = saves(w)->changedQuestion();
        EXPECT_TRUE(question->text().contains(QLatin1String(c.changedOutside))) << question->text().toStdString();
        waitFor(300);
        EXPECT_EQ(writes(), changed);  // nothing until the user says

        QTest::mouseClick(child<QPushButton>(question, "btn_WriteMine"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return saveOver() && writes() > changed; }, 8000));
        ASSERT_TRUE(waitFor(saveOver, 8000));
        EXPECT_EQ(writes(), changed + c.writesPerSave);
        const QJsonObject state = sim.state();
        if (xa) {
            EXPECT_EQ(state.value("page").toObject().value("DeIP").toString(), "192.168.0.99");
            EXPECT_EQ(state.value("page").toObject().value("DePort").toString(), "4660");
        } else {
            EXPECT_EQ(state.value("baseParam").toObject().value("ModName").toString(), "Outside");
            EXPECT_EQ(state.value("portParam").toObject().value("RemotePort").toInt(), 6001);
        }
        // Saved: the page stands for the module, and a second Save writes nothing.
        QTest::mouseClick(child<QPushButton>(&w, c.save), Qt::LeftButton);
        EXPECT_FALSE(f.serial.busy());
        EXPECT_EQ(writes(), changed + c.writesPerSave);
    }
}
