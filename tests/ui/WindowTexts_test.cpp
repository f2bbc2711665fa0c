// SPDX-License-Identifier: GPL-3.0-or-later
// Every window's words, in both languages: each visible label, check box and button holds its
// whole text (measured with the font it is drawn in), and the Chinese windows show no English
// beyond the technical tokens a technician reads as they are (MAC, IP, TCP…).
#include "MainWindowFixture.h"
#include "UiTestSupport.h"

#include "AssignAddressesDialog.h"
#include "AssignTexts.h"
#include "BatchResults.h"
#include "ChangeHistory.h"
#include "EditsQuestion.h"
#include "ResetQuestion.h"
#include "SetLoginDialog.h"
#include "HistoryWindow.h"
#include "PageCode.h"
#include "Plurals.h"
#include "Unit_AppLang.h"
#include "UiText.h"
#include "ProgramStyle.h"
#include "Unit_About.h"
#include "Unit_Pswd.h"
#include "frmUpgrade.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QTableView>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimeZone>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>

using namespace p7;
using namespace uitest;

namespace {

QString plainCaption(QString text)
{
    // An accelerator mark is not drawn; "&&" is one "&".
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove('&');
    text.replace(QChar(1), QChar('&'));
    return text;
}

// What of a widget's text is cut off, or "" when it all shows.
QString cutText(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            return {};
        const QRect room = label->contentsRect();
        const QFontMetrics fm(label->font());
        if (label->wordWrap()) {
            const QRect needed = fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, label->text());
            return needed.height() > room.height() + 1 || needed.width() > room.width() ? label->text() : QString();
        }
        const QRect needed = fm.boundingRect(QRect(0, 0, 100000, 100000), 0, label->text());
        // A line of its own: its height is the layout's; lines beyond the first must fit below.
        const bool lines = label->text().contains('\n');
        return needed.width() > room.width() || (lines && needed.height() > room.height() + 1) ? label->text()
                                                                                              : QString();
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(w)) {
        if (box->text().isEmpty() || box->property("wordWrap").toBool())
            return {};
        return box->sizeHint().width() > box->width() ? box->text() : QString();
    }
    if (const auto* radio = qobject_cast<const QRadioButton*>(w))
        return !radio->text().isEmpty() && radio->sizeHint().width() > radio->width() ? radio->text() : QString();
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        const QString text = plainCaption(button->text());
        if (text.isEmpty())
            return {};
        const QFontMetrics fm(button->font());
        int needed = fm.horizontalAdvance(text) + 8;
        if (!button->icon().isNull())
            needed += button->iconSize().width() + 4;
        return needed > button->width() ? button->text() : QString();
    }
    return {};
}

// The cells of a results table whose text does not show whole in its cell (wrapped when the
// table wraps), as the view lays an item's text out: its margins inside the cell.
QStringList cutCells(const QTableView* table)
{
    QStringList cut;
    const QAbstractItemModel* m = table->model();
    const int margin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    const QFontMetrics fm(table->font());
    for (int row = 0; row < m->rowCount(); ++row)
        for (int col = 0; col < m->columnCount(); ++col) {
            if (table->isColumnHidden(col))
                continue;
            const QString text = m->index(row, col).data().toString();
            const QRect cell(0, 0, table->columnWidth(col) - margin, table->rowHeight(row));
            const QRect needed = table->wordWrap()
                                     ? fm.boundingRect(QRect(0, 0, cell.width(), 100000), Qt::TextWordWrap, text)
                                     : fm.boundingRect(QRect(0, 0, 100000, 100000), 0, text);
            if (!text.isEmpty() && (needed.width() > cell.width() || needed.height() > cell.height()))
                cut << text;
        }
    return cut;
}

// "window: control: text" for every visible control of window whose text is cut.
QStringList cutTexts(const QWidget* window)
{
    QStringList cut;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        if (const QString text = cutText(w); !text.isEmpty())
            cut << window->objectName() + ": " + w->objectName() + ": " + text;
        // The results' cells: an outcome is read in its row, not only in its tooltip.
        if (const auto* table = qobject_cast<const QTableView*>(w); table && w->objectName() == "tbl_Results")
            for (const QString& text : cutCells(table))
                cut << window->objectName() + ": " + w->objectName() + ": " + text;
    }
    return cut;
}

// Outcomes as an operation ends them, for a results window shown without a network.
class EndedOutcomes : public BatchSource {
public:
    EndedOutcomes(std::vector<Module> targets, bool upgrade) : BatchSource(std::move(targets)), upgrade_(upgrade) {}
    void cancel() override {}
    bool upgradesFirmware() const override { return upgrade_; }
    int itemPercent(int) const override { return upgrade_ ? 100 : -1; }
    int itemVersionAfter(int) const override { return upgrade_ ? 2007 : 0; }
    void end(int index, BatchOutcome outcome, const QString& detail) { endItem(index, outcome, SkipReason::None, detail); }

private:
    bool upgrade_;
};

// Every text a user sees in window: captions, titles, tabs, headers, menus, placeholders.
QStringList visibleTexts(const QWidget* window)
{
    QStringList texts{window->windowTitle()};
    auto menuTexts = [&texts](const QList<QAction*>& actions, auto&& self) -> void {
        for (const QAction* a : actions) {
            if (!a->isVisible() || a->isSeparator())
                continue;
            texts << plainCaption(a->text());
            if (a->menu())
                self(a->menu()->actions(), self);
        }
    };
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(w))
            texts << label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            texts << plainCaption(button->text());
        else if (const auto* group = qobject_cast<const QGroupBox*>(w))
            texts << group->title();
        else if (const auto* edit = qobject_cast<const QLineEdit*>(w))
            texts << edit->placeholderText();
        else if (const auto* tabs = qobject_cast<const QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i))
                    texts << tabs->tabText(i);
        } else if (const auto* header = qobject_cast<const QHeaderView*>(w)) {
            for (int i = 0; i < header->count(); ++i)
                if (!header->isSectionHidden(i) && header->sectionSize(i) > 0 && header->model())
                    texts << header->model()->headerData(i, header->orientation()).toString();
        } else if (const auto* bar = qobject_cast<const QMenuBar*>(w)) {
            menuTexts(bar->actions(), menuTexts);
        } else if (const auto* table = qobject_cast<const QTableView*>(w); table && table->model()) {
            const QAbstractItemModel* m = table->model();
            for (int row = 0; row < m->rowCount(); ++row)
                for (int col = 0; col < m->columnCount(); ++col)
                    if (!table->isColumnHidden(col))
                        texts << m->index(row, col).data().toString();
        }
    }
    for (const QWidget* w : window->findChildren<QWidget*>())
        if (const auto* menu = qobject_cast<const QMenu*>(w); menu && menu->parent() == window)
            menuTexts(menu->actions(), menuTexts);
    texts.removeAll(QString());
    return texts;
}

// English words left in a Chinese text: runs of two or more Latin letters that are not one of
// the tokens read as they are, nor part of an address, a number or a path.
QStringList englishIn(const QString& text)
{
    static const QSet<QString> tokens = {
        "MAC", "IP", "IPv", "TCP", "UDP", "HTTP", "UPNP", "ID", "DHCP", "DNS", "XA", "XB", "XC", "XCNet", "RFC",
        "Modbus", "ModbusTCP", "NONE", "ODD", "EVEN", "MARK", "SPACE", "CFG", "NUV", "P7", "COM", "CSV", "TFTP",
        "BOOTP", "Client", "Server", "Demo", "Fresh", "Old", "firmware", "Password", "cloud", "admin", "V", "PC",
        "JSON", "Ansible", "CTS", "RTS", "DTR", "DSR", "XON", "XOFF", "Hardware", "Software", "Plant", "line",
        "USB", "tty", "dev", "pts", "ms", "KB", "MB", "bin", "jsonl", "txt", "ini", "tmp", "LAN", "WAN", "URL",
        "RS232", "RS422", "RS485", "RFC2217", "English", "p7config", "p7ctl", "p7sim", "SHA", "UTC",
        "www", "http", "https", "com", "cn", "HEX", "GBK", "UTF", "Ctrl", "Shift", "Enter", "Esc", "Tab", "OK"};
    static const QRegularExpression word("[A-Za-z][A-Za-z0-9]*");
    static const QRegularExpression technical(
        "(\\b[0-9A-Fa-f]{16,}\\b)|(\\b[0-9A-Fa-f]{2}( [0-9A-Fa-f]{2}){5}\\b)|([0-9]+(\\.[0-9]+){1,3})|(\\S*[/\\\\]\\S*)|(\\S+@\\S+)");
    QString rest = text;
    rest.replace(technical, " ");
    QStringList english;
    for (auto it = word.globalMatch(rest); it.hasNext();) {
        const QString w = it.next().captured();
        if (w.size() >= 2 && !tokens.contains(w))
            english << w;
    }
    return english;
}

class WindowTexts : public ::testing::Test {
protected:
    bool font = (UseProgramFont(), true);
    MainWindowFixture f;
    TFrm_Main& w = *f.window;

    void setLanguage(bool chinese)
    {
        f.window->findChild<QAction*>(chinese ? "mni_Cn" : "mni_En")->trigger();
        QApplication::processEvents();
    }

    // The main window on each page and the windows it opens, each in the state it is read in;
    // check runs on every one.
    void eachWindow(const std::function<void(QWidget*)>& check)
    {
        w.show();
        for (int page : {PageNone, PageXA, PageXB, PageXC}) {
            w.ShowParamPage(page);
            QApplication::processEvents();
            check(&w);
        }
        w.ShowParamPage(PageNone);
        check(&f.windows->about());
        TFrm_Pswd& pswd = f.windows->pswd();
        check(&pswd);
        Module refused;
        refused.ip = "192.168.100.200";
        refused.name = toGbk(QString::fromUtf8("北区车间二号生产线")).value_or("");
        refused.mac = MacAddress({0x02, 0x77, 0x00, 0x00, 0x00, 0x14});
        pswd.setRejectedModules({refused});
        check(&pswd);
        pswd.setRejectedModules({refused, refused});
        check(&pswd);
        pswd.setRejectedModules({});
        check(&f.windows->upgrade());

        // Search addresses…, the sites it offers, and the change history with an upgrade in it.
        QTest::mouseClick(child<QPushButton>(&w, "btn_SearchRange"), Qt::LeftButton);
        auto* range = child<QDialog>(&w, "dlg_RangeSearch");
        check(range);
        QTest::mouseClick(child<QPushButton>(range, "btn_RangeSites"), Qt::LeftButton);
        auto* sites = child<QDialog>(&w, "dlg_Sites");
        check(sites);
        sites->reject();
        range->reject();
        HistoryWindow history(historyFile());
        history.show();
        check(&history);

        // The questions and the fresh modules' dialogs, as the device menu opens them.
        Module fresh;
        fresh.ip = "192.168.1.250";
        fresh.name = toGbk(QString::fromUtf8("北区车间二号生产线")).value_or("");
        fresh.mac = MacAddress({0x02, 0x77, 0x00, 0x00, 0x00, 0x15});
        fresh.kind = KindXB;
        fresh.route = {"192.168.1.1", "192.168.1.255"};
        const ResetTarget target{fresh.ip, fresh.nameText(), fresh.macText()};
        for (const std::vector<ResetTarget>& targets : {std::vector<ResetTarget>{target},
                                                        std::vector<ResetTarget>{target, target, target}}) {
            auto* reset = new ResetQuestion(targets, &w);
            reset->setAttribute(Qt::WA_DeleteOnClose, false);
            reset->show();
            check(reset);
            delete reset;
        }
        auto* edits = new EditsQuestion(fresh.macText(), fresh.ip, &w);
        edits->show();
        check(edits);
        delete edits;
        auto* login = new SetLoginDialog(3, &w);
        login->show();
        check(login);
        delete login;
        AssignAddressesDialog::Input input;
        input.modules = {fresh, fresh};
        input.found = {fresh};
        input.networks = {Ipv4Subnet::withPrefix(*Ipv4Address::parse("192.168.1.1"), 24)};
        auto* assign = new AssignAddressesDialog(input, &w);
        assign->setAttribute(Qt::WA_DeleteOnClose, false);
        assign->show();
        check(assign);
        delete assign;

        // Results windows of an assignment and of an upgrade, with the long outcomes they give.
        const bool chinese = CurrentUiLanguage() == UiLanguage::Chinese;
        const QString deepPath = "/home/technician/commissioning/site-north-hall-2/firmware/xb-2007-release/image.bin";
        for (const bool upgrade : {false, true}) {
            EndedOutcomes outcomes({fresh, fresh, fresh}, upgrade);
            outcomes.end(0, BatchOutcome::Done, assignText(AssignText::NowAt, chinese).arg("127.77.0.150"));
            outcomes.end(1, BatchOutcome::NoAnswer,
                         assignText(AssignText::NotFoundAt, chinese).arg("192.168.100.200").arg(12));
            outcomes.end(2, BatchOutcome::Skipped,
                         (chinese ? QString::fromUtf8("无法读取 %1：文件不存在") : QStringLiteral("cannot read %1: no such file"))
                             .arg(deepPath));
            BatchResultsWindow results(outcomes, {fresh.nameText(), fresh.nameText(), fresh.nameText()},
                                       ResultsCommand(upgrade ? WindowText::CommandUpgrade : WindowText::CommandAssign,
                                                      upgrade ? deepPath : QString()));
            results.setObjectName(upgrade ? "frm_BatchResults(upgrade)" : "frm_BatchResults(assign)");
            results.show();
            QApplication::processEvents();
            check(&results);
        }
    }

    QString historyFile()
    {
        const QString path = f.dir.filePath("history.jsonl");
        if (!QFile::exists(path)) {
            HistoryEntry e;
            e.time = QDateTime(QDate(2027, 1, 4), QTime(9, 30), Qt::UTC);
            e.user = QString::fromUtf8("技术员");
            e.host = QString::fromUtf8("工作站1");
            e.frontEnd = "p7config";
            e.mac = "02 77 00 00 00 11";
            e.address = "192.168.1.20";
            e.operation = historyop::Upgrade;
            e.changes = {{"firmware", "version 2005",
                          "/srv/fw/x.bin (65536 bytes, hardware tag 58 43 30 31, SHA-256 "
                          "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08)"}};
            e.outcome = "succeeded";
            EXPECT_FALSE(HistoryFile(path).append(e));
        }
        return path;
    }
};

TEST_F(WindowTexts, EveryLabelCheckBoxAndButtonHoldsItsWholeTextInBothLanguages)
{
    for (bool chinese : {false, true}) {
        setLanguage(chinese);
        SCOPED_TRACE(chinese ? "Chinese" : "English");
        QStringList cut;
        eachWindow([&cut](QWidget* window) { cut << cutTexts(window); });
        cut.removeDuplicates();
        EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
    }
}

TEST_F(WindowTexts, TheChineseWindowsShowNoEnglish)
{
    setLanguage(true);
    QStringList english;
    eachWindow([&english](QWidget* window) {
        for (const QString& text : visibleTexts(window))
            if (const QStringList words = englishIn(text); !words.isEmpty())
                english << window->objectName() + ": \"" + text + "\": " + words.join(' ');
    });
    english.removeDuplicates();
    EXPECT_TRUE(english.isEmpty()) << english.join('\n').toStdString();
}

TEST(WindowTextChecks, TheCheckersFindWhatIsCutAndWhatIsEnglish)
{
    UseProgramFont();
    QWidget window;
    auto* label = new QLabel("A text far longer than the label that holds it", &window);
    label->setGeometry(0, 0, 60, 20);
    auto* button = new QPushButton("OK", &window);
    button->setGeometry(0, 30, 75, 25);
    window.show();
    EXPECT_EQ(cutTexts(&window).size(), 1);
    // A results cell cut at its width is found; wrapped in a row tall enough, it is not.
    QStandardItemModel cells(1, 1);
    cells.setItem(0, 0, new QStandardItem("done: now at 127.77.0.150, its new address"));
    auto* table = new QTableView(&window);
    table->setObjectName("tbl_Results");
    table->setModel(&cells);
    table->setGeometry(0, 60, 200, 100);
    table->setColumnWidth(0, 80);
    table->setWordWrap(false);
    table->show();
    EXPECT_EQ(cutTexts(&window).size(), 2);
    table->setWordWrap(true);
    table->setRowHeight(0, 80);
    EXPECT_EQ(cutTexts(&window).size(), 1);
    EXPECT_EQ(englishIn(QString::fromUtf8("设备 02 77 00 00 00 14 在 127.0.0.1 的 MAC: Reset")),
              QStringList{"Reset"});
    EXPECT_TRUE(englishIn(QString::fromUtf8("保存到 /home/tech/p7.log")).isEmpty());
}

}  // namespace

namespace {

TEST_F(WindowTexts, TheHistoryShowsAFirmwareChangeInTheWindowsLanguage)
{
    for (bool chinese : {false, true}) {
        setLanguage(chinese);
        HistoryWindow history(historyFile());
        const QStringList texts = visibleTexts(&history);
        const QString expected = chinese ? QString::fromUtf8("固件: 版本 2005 → /srv/fw/x.bin（65536 字节，硬件标记 58 43 30 31，SHA-256 ")
                                         : QString("firmware: version 2005 → /srv/fw/x.bin (65536 bytes, hardware tag 58 43 30 31, SHA-256 ");
        EXPECT_EQ(texts.filter(expected).size(), 1) << texts.join('\n').toStdString();
    }
}

}  // namespace

TEST(WindowTextChecks, EnglishCountsOfOneAreSingular)
{
    InitBuiltInAppLang();
    SetUiLanguage(UiLanguage::English);
    const std::pair<const char*, const char*> cases[] = {
        {"Done: 21 requests sent, 1 modules answered.", "Done: 21 requests sent, 1 module answered."},
        {"1 of 1 addresses, 0 modules answered", "1 of 1 address, 0 modules answered"},
        {"1 addresses, 1000 a second: about 1 s.", "1 address, 1000 a second: about 1 s."},
        {"21 modules, 11 modules, 1.1 modules", "21 modules, 11 modules, 1.1 modules"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SingularAfterOne(text), expected);
    SetUiLanguage(UiLanguage::Chinese);
    EXPECT_EQ(SingularAfterOne("1 modules"), "1 modules");  // not English: left alone
    FreeAppLang();
}
