// SPDX-License-Identifier: GPL-3.0-or-later
// Search addresses… and the sites, found by objectName: what the dialog says a search covers, a
// search that lists a module beyond the PC's network, the question before a large one and its
// Cancel, the sites dialog writing the settings file, Search Device searching the ticked sites,
// and the upgrade refused for a module reached by its own address. In a loopback scope of the
// test's own: the PC at .1 of one /24, the modules the test plays in the next.
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "WindowActions.h"

#include "DeviceListView.h"
#include "DeviceMenu.h"
#include "QtBytes.h"
#include "RangeSearchDialog.h"
#include "SitesDialog.h"
#include "SiteSearch.h"
#include "UdpDatagrams.h"
#include "UiText.h"
#include "frmUpgrade.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace p7;
using namespace uitest;

namespace {

class RangeWindow : public ::testing::Test {
protected:
    // English texts, as the tests compare them, and 1000 requests a second, so that a search of 21
    // addresses takes a small part of a second.
    void SetUp() override { start("[System]\r\nLanguage=0\r\n[Sites]\r\nRequestsPerSecond=1000\r\n"); }

    // Makes the window with the given settings file and moves its UDP service to loopback. The
    // order matters: pc_ is the address the service is bound to, so it can be read only after the
    // binding, and beyond_ is worked out from pc_.
    void start(const QByteArray& settings)
    {
        f_ = std::make_unique<MainWindowFixture>(settings);
        bindInLoopback(f_->udp);
        // Shortens the wait for modules that do not answer, which these tests would otherwise sit
        // through.
        f_->udp.setAnswerWaitMs(200);
        pc_ = f_->udp.bindingAddress(0);
        const QStringList parts = pc_.split('.');
        beyond_ = QStringLiteral("%1.%2.%3.").arg(parts[0], parts[1]).arg((parts[2].toInt() + 1) % 256);
        QObject::connect(&f_->udp, &TUdpSvr::OnRawSent,
                         [this](const Bytes& b, const QString& peer, const QString&, quint16, quint16) {
                             // Only search requests are recorded. Other datagrams, such as those
                             // that read a module, would upset the counts and the order the tests
                             // compare.
                             if (b == udp::BuildSearchRequest())
                                 searched_ << peer;
                         });
        w().show();
    }

    TFrm_Main& w() { return *f_->window; }

    // A module at ip that answers the search from its own address.
    void playModule(const QString& ip, const QString& mac)
    {
        // Bound to the module's own address and not to any address, so that the reply leaves from
        // ip. A failed bind ends only this method, not the test that called it.
        auto socket = std::make_unique<QUdpSocket>();
        ASSERT_TRUE(socket->bind(QHostAddress(ip), SearchPort));
        QUdpSocket* raw = socket.get();
        // The MAC must be well formed, as the parsed result is used without a check.
        const auto macBytes = MacAddress::parse(mac.toStdString())->bytes();
        // The socket is also the context object, so the connection ends with it. The lambda copies
        // ip and the MAC bytes because both are gone once this method returns.
        QObject::connect(raw, &QUdpSocket::readyRead, raw, [raw, ip, macBytes] {
            while (raw->hasPendingDatagrams()) {
                const QNetworkDatagram in = raw->receiveDatagram();
                // Each datagram that arrives is answered with a search reply, whatever it
                // contains.
                const auto reply = udp::BuildSearchReply(ip.toStdString(), macBytes, 2005, "Far away");
                raw->writeDatagram(toQByteArray(*reply), in.senderAddress(), in.senderPort());
            }
        });
        // The fixture keeps the socket, so the module goes on answering until the test ends.
        modules_.push_back(std::move(socket));
    }

    // Opens the dialog by its button, as a user would. The result can be null when it is not
    // found, so the tests assert it before use.
    RangeSearchDialog* openDialog()
    {
        QTest::mouseClick(child<QPushButton>(&w(), "btn_SearchRange"), Qt::LeftButton);
        auto* dialog = child<RangeSearchDialog>(&w(), "dlg_RangeSearch");
        EXPECT_TRUE(dialog && dialog->isVisible());
        return dialog;
    }

    // Replaces the whole text of the entries field, so nothing of an earlier case is left.
    void type(RangeSearchDialog* dialog, const QString& entries)
    {
        child<QPlainTextEdit>(dialog, "edt_Ranges")->setPlainText(entries);
    }

    QString progressText(RangeSearchDialog* dialog) { return child<QLabel>(dialog, "lbl_RangeProgress")->text(); }

    bool searchDone() { return !w().findChild<SiteSearch*>()->engine()->isRunning(); }

    std::unique_ptr<MainWindowFixture> f_;
    // beyond_ ends with a dot: a test appends the last number, a range such as "10-30" or "0/24".
    QString pc_, beyond_;
    QStringList searched_;
    // Owns the sockets of the modules played.
    std::vector<std::unique_ptr<QUdpSocket>> modules_;
};

TEST_F(RangeWindow, TheDialogSaysWhatASearchWillCover)
{
    RangeSearchDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    auto* plan = child<QLabel>(dialog, "lbl_RangePlan");
    auto* startButton = child<QPushButton>(dialog, "btn_RangeStart");
    const struct {
        QString entries;
        QString says;       // in the plan line
        QString skipped;    // the first refused entry's line, or empty
        bool startable;
    } cases[] = {
        {"", "One search request goes to each address.", {}, false},
        {beyond_ + "0/24", "254 addresses, 1000 a second: about 1 s.", {}, true},
        {beyond_ + "10-19, " + beyond_ + "30", "11 addresses", {}, true},
        {"10.2.0.1", "0 addresses", "10.2.0.1: the demo's modules are in 127.0.0.0/8 only", false},
        {beyond_ + "300\n" + beyond_ + "5", "1 address,", beyond_ + "300: not an IPv4 address", true},
        {pc_, "0 addresses", pc_ + ": this is the PC's own address", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries.toStdString());
        type(dialog, c.entries);
        EXPECT_TRUE(plan->text().contains(c.says)) << plan->text().toStdString();
        if (c.skipped.isEmpty())
            EXPECT_FALSE(plan->text().contains("Skipped")) << plan->text().toStdString();
        else
            EXPECT_TRUE(plan->text().contains("Skipped: " + c.skipped)) << plan->text().toStdString();
        EXPECT_EQ(startButton->isEnabled(), c.startable);
    }
}

// Every refused entry is named before the search, a pasted list of many in short; closed and
// opened again the dialog shows no outcome of the last search, the entries kept.
TEST_F(RangeWindow, ThePreviewNamesEveryRefusedEntryAndAReopenedDialogIsClean)
{
    RangeSearchDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    auto* plan = child<QLabel>(dialog, "lbl_RangePlan");
    type(dialog, beyond_ + "300, 10.2.0.1\n" + beyond_ + "5-2\n" + beyond_ + "5");
    const QString text = plan->text();
    for (const QString& bad : {beyond_ + "300: not an IPv4 address", QString("10.2.0.1: "), beyond_ + "5-2"})
        EXPECT_TRUE(text.contains("Skipped: " + bad)) << bad.toStdString() << "\n" << text.toStdString();
    EXPECT_EQ(text.count("Skipped: "), 3);
    QStringList many;
    for (int i = 0; i < 13; ++i)
        many << beyond_ + QString::number(300 + i);
    type(dialog, many.join('\n'));
    EXPECT_EQ(plan->text().count("Skipped: "), 10);
    EXPECT_TRUE(plan->text().contains("… and 3 entries more skipped")) << plan->text().toStdString();

    type(dialog, beyond_ + "10-12");
    QTest::mouseClick(child<QPushButton>(dialog, "btn_RangeStart"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return searchDone(); }, 5000));
    EXPECT_TRUE(progressText(dialog).startsWith("Done: ")) << progressText(dialog).toStdString();
    QTest::mouseClick(child<QPushButton>(dialog, "btn_RangeClose"), Qt::LeftButton);
    ASSERT_FALSE(dialog->isVisible());
    dialog = openDialog();
    EXPECT_TRUE(progressText(dialog).isEmpty()) << progressText(dialog).toStdString();
    EXPECT_EQ(child<QProgressBar>(dialog, "pb_RangeSearch")->value(), 0);
    EXPECT_EQ(child<QPlainTextEdit>(dialog, "edt_Ranges")->toPlainText(), beyond_ + "10-12");
    EXPECT_TRUE(child<QPushButton>(dialog, "btn_RangeStart")->isEnabled());
}

// One rule with the sites and p7ctl --range: the PC's own network goes to the broadcast, every
// module there answering it, and the answers are added to the list, none listed twice.
TEST_F(RangeWindow, OwnNetworkAddressesGoToTheBroadcastAndTheListIsAddedTo)
{
    addRows(w(), {{"192.0.2.77", "listed before", "02 77 00 00 07 77", "2005"}});
    playModule(beyond_ + "20", "02 77 00 00 09 20");
    const QString own = pc_.section('.', 0, 2) + ".";
    RangeSearchDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    type(dialog, own + "10-30, " + beyond_ + "19-21");
    QTest::mouseClick(child<QPushButton>(dialog, "btn_RangeStart"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return searchDone(); }, 5000));
    const QString broadcast = QString::fromStdString(f_->udp.scope().broadcastAddress);
    EXPECT_TRUE(searched_.contains(broadcast)) << searched_.join(' ').toStdString();
    for (const QString& to : searched_)
        EXPECT_TRUE(to == broadcast || to.startsWith(beyond_)) << "unicast to " << to.toStdString();
    EXPECT_EQ(searched_.count(beyond_ + "20"), 1);
    EXPECT_TRUE(progressText(dialog).endsWith("The addresses on this PC's networks went to the broadcast; its "
                                              "answers are added to the list."))
        << progressText(dialog).toStdString();
    DeviceListModel* model = deviceList(w())->deviceModel();
    ASSERT_TRUE(waitFor([&] { return model->rowCount() == 2; }));
    EXPECT_EQ(model->rows().front().module.nameText(), "listed before");

    // The same search again lists the module beyond once still.
    searched_.clear();
    QTest::mouseClick(child<QPushButton>(dialog, "btn_RangeStart"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return searchDone() && searched_.contains(beyond_ + "20"); }, 5000));
    QTest::qWait(300);
    model->flush();
    EXPECT_EQ(model->rowCount(), 2);
}

TEST_F(RangeWindow, ASearchListsTheModuleBeyondWithItsRoute)
{
    playModule(beyond_ + "20", "02 77 00 00 09 20");
    RangeSearchDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    type(dialog, beyond_ + "10-30");
    QTest::mouseClick(child<QPushButton>(dialog, "btn_RangeStart"), Qt::LeftButton);
    EXPECT_TRUE(child<QPushButton>(dialog, "btn_RangeCancel")->isEnabled());
    ASSERT_TRUE(waitFor([&] { return searchDone(); }, 5000));
    EXPECT_EQ(searched_.size(), 21);
    EXPECT_EQ(searched_.front(), beyond_ + "10");
    EXPECT_EQ(progressText(dialog), "Done: 21 requests sent, 1 module answered.");
    auto* bar = child<QProgressBar>(dialog, "pb_RangeSearch");
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_FALSE(child<QPushButton>(dialog, "btn_RangeCancel")->isEnabled());

    DeviceListModel* model = deviceList(w())->deviceModel();
    ASSERT_TRUE(waitFor([&] { return model->rowCount() == 1; }));
    const DeviceRow& row = model->rows().front();
    EXPECT_EQ(row.module.route, (Route{pc_, beyond_ + "20"}));
    const QString tip = model->data(model->index(0, DeviceListModel::ColIP), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains("Reached at " + beyond_ + "20 by its own address")) << tip.toStdString();
    EXPECT_FALSE(tip.contains("broadcast")) << tip.toStdString();
    // The count line counts it, after the search has ended.
    ASSERT_TRUE(waitFor([&] { return f_->opLines().join('\n').contains(langText("lang_Hint_DevNum") + "1"); }, 3000));
    const QString log = f_->opLines().join('\n');
    EXPECT_TRUE(log.contains("Searching 21 addresses by unicast, 1000 a second")) << log.toStdString();
    EXPECT_TRUE(log.contains("Address search done: 21 requests sent, 1 module answered.")) << log.toStdString();

    // Its firmware cannot be upgraded from here: said before the upgrade window opens.
    selectRow(w(), 0);
    deviceMenu(*f_->window)->mni_FirmwareUp->trigger();
    auto* refusal = child<QMessageBox>(&w(), "dlg_UpgradeOffSegment");
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->text().contains("no router passes")) << refusal->text().toStdString();
    EXPECT_TRUE(refusal->text().contains("p7ctl upgrade")) << refusal->text().toStdString();
    EXPECT_FALSE(f_->windows->upgrade().isVisible());
    EXPECT_TRUE(f_->opLines().join('\n').contains("Not upgraded: The module is on none of this PC's network segments"));
}

TEST_F(RangeWindow, NothingBackIsOneLineWithItsLikelyReason)
{
    RangeSearchDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    // No module is played at these three addresses, so none answers.
    type(dialog, beyond_ + "40-42");
    QTest::mouseClick(child<QPushButton>(dialog, "btn_RangeStart"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return searchDone(); }, 5000));
    const QStringList lines = f_->opLines().filter("No module answered the address search");
    // One line for the whole search, not one for each silent address. Asserted, as the next check
    // reads the first line.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("by broadcast cannot be reached across a router"));
}

TEST_F(RangeWindow, ALargeSearchIsAskedAboutFirstAndCancelStopsIt)
{
    RangeSearchDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    // A /16 where no test plays modules.
    type(dialog, "127.251.0.0/16");
    auto* startButton = child<QPushButton>(dialog, "btn_RangeStart");
    QTest::mouseClick(startButton, Qt::LeftButton);
    // The click returns with the question still open, so it can be examined and answered here.
    QMessageBox* question = dialog->largeQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->objectName(), "dlg_LargeRange");
    // A /16 has 65536 - 2 = 65534 addresses. At 1000 a second they take 65.5 s, rounded up to 66
    // s: 1 min 6 s.
    EXPECT_TRUE(question->text().contains("65534 addresses")) << question->text().toStdString();
    EXPECT_TRUE(question->text().contains("about 1 min 6 s")) << question->text().toStdString();
    QTest::mouseClick(child<QPushButton>(question, "btn_LargeRangeCancel"), Qt::LeftButton);
    // Long enough for some 50 requests at this rate, so a search that started in spite of Cancel
    // would show.
    waitFor(50);
    EXPECT_TRUE(searched_.isEmpty());
    EXPECT_TRUE(searchDone());

    QTest::mouseClick(startButton, Qt::LeftButton);
    // The question is asked again: an earlier Cancel is no answer for the next start.
    ASSERT_TRUE(dialog->largeQuestion());
    QTest::mouseClick(child<QPushButton>(dialog->largeQuestion(), "btn_LargeRangeStart"), Qt::LeftButton);
    // A few requests prove that the search runs; with more than a minute to go, it cannot have
    // ended by itself before the Cancel.
    ASSERT_TRUE(waitFor([&] { return searched_.size() >= 5; }, 3000));
    QTest::mouseClick(child<QPushButton>(dialog, "btn_RangeCancel"), Qt::LeftButton);
    // No wait here: the search has to be over when the click returns.
    EXPECT_TRUE(searchDone());
    // Taken right after the Cancel and compared after a pause, so that a request still sent later
    // is noticed.
    const qsizetype atCancel = searched_.size();
    waitFor(50);
    EXPECT_EQ(searched_.size(), atCancel);
    EXPECT_TRUE(progressText(dialog).startsWith("Cancelled.")) << progressText(dialog).toStdString();
    EXPECT_TRUE(f_->opLines().join('\n').contains("Address search cancelled"));
}

TEST_F(RangeWindow, SitesAreAddedRenamedTickedAndRemovedInTheSettingsFile)
{
    RangeSearchDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    // Keep as site: the sites dialog with the typed entries filled in.
    QTest::mouseClick(child<QPushButton>(dialog, "btn_RangeSites"), Qt::LeftButton);
    auto* sites = child<SitesDialog>(&w(), "dlg_Sites");
    ASSERT_TRUE(sites && sites->isVisible());
    auto* name = child<QLineEdit>(sites, "edt_SiteName");
    auto* ranges = child<QLineEdit>(sites, "edt_SiteRanges");
    auto* table = child<QTableWidget>(sites, "tbl_Sites");
    auto* add = child<QPushButton>(sites, "btn_SiteAdd");
    auto* error = child<QLabel>(sites, "lbl_SitesError");
    // Reads the sites from the settings each time it is called, so the checks see what was stored
    // and not what the table shows.
    auto stored = [&] { return f_->cfg->LoadSites().sites; };

    name->setText("Plant 2 — line 3");
    ranges->setText("10.2.0.0/24, 10.2.1.20-80");
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(stored().size(), 1u);
    // The typed ranges are split at the comma into two entries, and a new site starts ticked.
    EXPECT_EQ(stored()[0], (TSite{"Plant 2 — line 3", {"10.2.0.0/24", "10.2.1.20-80"}, true}));
    EXPECT_EQ(table->rowCount(), 1);
    // The name field is emptied after a site is added, ready for the next one.
    EXPECT_TRUE(name->text().isEmpty());

    // Refused: said why, nothing written.
    const struct {
        // The second case shows that names are compared without regard to case: it differs from
        // the stored name only in its letters' case, and the message quotes it as typed.
        QString name, ranges, why;
    } refusals[] = {
        {"Plant 5", "10.5.0.300", "10.5.0.300: not an IPv4 address"},
        {"plant 2 — LINE 3", "10.5.0.1", "there is a site \"plant 2 — LINE 3\" already"},
        {"", "10.5.0.1", "the name is empty"},
        {"Plant 5", "", "no address, range or subnet given"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.why.toStdString());
        name->setText(r.name);
        ranges->setText(r.ranges);
        QTest::mouseClick(add, Qt::LeftButton);
        EXPECT_TRUE(error->text().contains(r.why)) << error->text().toStdString();
        // Still the one site added before, so a refused one leaves no trace.
        EXPECT_EQ(stored().size(), 1u);
    }

    // Renamed and unticked in the table, each written at once; ranges that are no ranges refused.
    table->item(0, 0)->setText("Plant 9");
    EXPECT_EQ(stored()[0].name, "Plant 9");
    // The tick is the check box of the name cell, so renaming and ticking act on the same item.
    table->item(0, 0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(stored()[0].ticked);
    // A prefix can be 32 at most. The refused text must not stay in the cell: both the file and
    // the table keep the old ranges.
    table->item(0, 1)->setText("10.9.0.0/33");
    EXPECT_EQ(stored()[0].entries, (std::vector<std::string>{"10.2.0.0/24", "10.2.1.20-80"}));
    EXPECT_EQ(table->item(0, 1)->text(), "10.2.0.0/24, 10.2.1.20-80");
    EXPECT_TRUE(error->text().contains("10.9.0.0/33")) << error->text().toStdString();

    // Keep as site fills the ranges in.
    type(dialog, beyond_ + "1-9; " + beyond_ + "77");
    QTest::mouseClick(child<QPushButton>(dialog, "btn_RangeKeep"), Qt::LeftButton);
    // The entries come over joined by a comma and a space, although they were typed with a
    // semicolon.
    EXPECT_EQ(ranges->text(), beyond_ + "1-9, " + beyond_ + "77");

    // Remove acts on the selected row, so one has to be selected first.
    table->selectRow(0);
    QTest::mouseClick(child<QPushButton>(sites, "btn_SiteRemove"), Qt::LeftButton);
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(table->rowCount(), 0);
    // The rest of the settings file is as it was.
    EXPECT_FALSE(f_->cfg->LoadSettings().Language);
    // The rate stands in the same section as the sites, so writing the sites must leave it alone.
    EXPECT_EQ(f_->cfg->LoadSites().requestsPerSecond, 1000);
}

TEST_F(RangeWindow, SearchDeviceAlsoSearchesTheTickedSites)
{
    // The sites name the test's own subnets.
    std::vector<TSite> sites = {{"Far", {(beyond_ + "20-22").toStdString()}, true},
                                {"Off", {(beyond_ + "30").toStdString()}, false},
                                {"Here", {(pc_.chopped(1) + "0/24").toStdString()}, true}};
    ASSERT_TRUE(f_->cfg->SaveSites(sites));
    playModule(beyond_ + "21", "02 77 00 00 09 21");

    QTest::mouseClick(child<QPushButton>(&w(), "btn_Search"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return searchDone(); }, 5000));
    // The broadcast, then the ticked site beyond; the PC's own network is the broadcast's.
    EXPECT_EQ(searched_, (QStringList{pc_.chopped(1) + "255", beyond_ + "20", beyond_ + "21", beyond_ + "22"}));
    DeviceListModel* model = deviceList(w())->deviceModel();
    ASSERT_TRUE(waitFor([&] { return model->rowCount() == 1; }));
    EXPECT_EQ(model->rows().front().module.site, "Far");
    const QString tip = model->data(model->index(0, DeviceListModel::ColIP), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains("Site: Far")) << tip.toStdString();
    const QString log = f_->opLines().join('\n');
    EXPECT_TRUE(log.contains("Also searching 2 ticked site(s): Far, Here")) << log.toStdString();
    EXPECT_TRUE(log.contains("(site Here): addresses on this PC's own network are covered by the broadcast search"))
        << log.toStdString();
}

TEST_F(RangeWindow, TheDialogSpeaksTheWindowsLanguage)
{
    RangeSearchDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    // True is Chinese. The dialog stays open through the switch, so its texts have to change in
    // place.
    w().switchLanguage(true);
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("搜索地址"));
    EXPECT_EQ(child<QPushButton>(&w(), "btn_SearchRange")->text(), QString::fromUtf8("搜索地址…"));
    EXPECT_EQ(child<QPushButton>(dialog, "btn_RangeStart")->text(), QString::fromUtf8("搜索"));
    w().switchLanguage(false);
    // Switched back as well, to show that the texts follow in both directions.
    EXPECT_EQ(child<QPushButton>(&w(), "btn_SearchRange")->text(), "Search addresses…");
}

}  // namespace
