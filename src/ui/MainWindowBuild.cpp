// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of the main window, at the places and sizes of its layout. Captions here are the
// layout's placeholders; ApplyMainTexts puts the texts of the current language on them.
#include "Unit_Main.h"

#include "DeviceListView.h"
#include "UiText.h"
#include "FixedTabWidget.h"
#include "XaPage.h"
#include "XbPage.h"
#include "XcPage.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

namespace p7 {

namespace {

// Makes a button owned by its parent, with the geometry in the parent's coordinates. Connecting
// the click is left to the caller.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, QRect geometry)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    b->setAutoDefault(true);  // Enter presses the focused button, as Space does
    return b;
}

QAction* item(QMenu* menu, const char* name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

}  // namespace

void TFrm_Main::buildMenus()
{
    QMenuBar* mm1 = menuBar();
    mm1->setObjectName("mm1");
    mniFile_ = mm1->addMenu(QString::fromUtf8("文件(&F)"));
    mniFile_->setObjectName("mni_File");
    mniPswd_ = item(mniFile_, "mni_Pswd", QString::fromUtf8("用户名密码"));
    mniExit_ = item(mniFile_, "mni_Exit", QString::fromUtf8("退出"));

    mniLang_ = mm1->addMenu(QString::fromUtf8("语言(&L)"));
    mniLang_->setObjectName("mni_Lang");
    mniCn_ = item(mniLang_, "mni_Cn", QString::fromUtf8("中文"));
    mniEn_ = item(mniLang_, "mni_En", "English");
    // An action group is exclusive by default: checking one language unchecks the other, and a
    // click on the checked one leaves it checked.
    auto* languages = new QActionGroup(this);
    for (QAction* a : {mniCn_, mniEn_}) {
        a->setCheckable(true);
        languages->addAction(a);
    }

    mniHelp_ = mm1->addMenu(QString::fromUtf8("帮助(&H)"));
    mniHelp_->setObjectName("mni_Help");
    mniAbout_ = item(mniHelp_, "mni_About", QString::fromUtf8("关于"));
    mniHint_ = item(mniHelp_, "mni_Hint", QString::fromUtf8("实时帮助"));
    mniHint_->setCheckable(true);
    mniUp_ = item(mniHelp_, "mni_Up", QString::fromUtf8("检查更新"));
    mniWorkOrder_ = item(mniHelp_, "mni_WorkOrder", QString::fromUtf8("提交问题"));

    // One handler serves all three menus, since QMenu passes on the action that was triggered; an
    // item added to one of them needs no connect of its own.
    for (QMenu* menu : {mniFile_, mniLang_, mniHelp_})
        connect(menu, &QMenu::triggered, this, &TFrm_Main::mni_MenuClick);
}

// Fills the network and serial tabs and adds the log pane. The connections come last because they
// need the buttons, the tab bar, the list and its model to exist.
void TFrm_Main::buildSearchTabs(QWidget* bg)
{
    srchTabs_ = new FixedTabWidget(bg);
    srchTabs_->setObjectName("rzpgcntrl_Srch");
    srchTabs_->setGeometry(mainlayout::SearchTabs);

    // Created without a parent; addTab below reparents the page into the tab widget, which then
    // owns it.
    netTab_ = new QWidget;
    netTab_->setObjectName("rztbsht_Net");
    devModel_ = new DeviceListModel(this);
    devList_ = new DeviceListView(devModel_, netTab_);
    // Measured within the tab page: the list ends at 14 + 162 = 176, which leaves 12 pixels above
    // the search button at 188.
    devList_->setGeometry(12, 14, 385, 162);
    btnSearch_ = button(netTab_, "btn_Search", QString::fromUtf8("搜索设备"), {12, 188, 385, 35});
    srchTabs_->addTab(netTab_, QString::fromUtf8("通过网络操作"));

    comTab_ = new QWidget;
    comTab_->setObjectName("rztbsht_Com");
    lblSelectCom_ = new QLabel(QString::fromUtf8("请选择串口"), comTab_);
    lblSelectCom_->setObjectName("lbl_SelectCom");
    lblSelectCom_->setGeometry(14, 20, 140, 22);
    cbbSelectCom_ = new QComboBox(comTab_);
    cbbSelectCom_->setObjectName("cbb_SelectCom");
    cbbSelectCom_->setGeometry(160, 20, 113, 22);
    btnComRead_ = button(comTab_, "btn_ComRead", QString::fromUtf8("读取参数"), {14, 186, 385, 35});
    // The model of the serial read; chosen by the settings, never shown.
    lblXNum_ = new QLabel(QString::fromUtf8("设备型号"), comTab_);
    lblXNum_->setObjectName("lblXNum");
    rbXA_ = new QRadioButton("XA", comTab_);
    rbXA_->setObjectName("rbXA");
    rbXB_ = new QRadioButton("XB", comTab_);
    rbXB_->setObjectName("rbXB");
    rbXC_ = new QRadioButton("XC", comTab_);
    rbXC_->setObjectName("rbXC");
    // Radio buttons with the same parent exclude each other, so XB is the one checked until
    // another is set.
    rbXB_->setChecked(true);
    for (QWidget* hidden : std::initializer_list<QWidget*>{lblXNum_, rbXA_, rbXB_, rbXC_})
        hidden->hide();
    srchTabs_->addTab(comTab_, QString::fromUtf8("通过串口操作"));

    logs_ = new LogPane(bg);
    logs_->setGeometry(mainlayout::LogTabs);

    // The lambda copies the pointer b, as the loop variable is gone by the time of a click;
    // btn_Click gets the button itself and so can tell the two apart.
    for (QPushButton* b : {btnSearch_, btnComRead_})
        connect(b, &QPushButton::clicked, this, [this, b] { btn_Click(b); });
    // Unlike currentChanged, tabBarClicked also fires for the tab already in front, and it gives
    // -1 for a click on the bar beside the tabs.
    connect(srchTabs_->tabBar(), &QTabBar::tabBarClicked, this, &TFrm_Main::rzpgcntrl_SrchTabClick);
    connect(devList_, &DeviceListView::listClicked, this, &TFrm_Main::lv_DevClick);
    connect(devList_, &DeviceListView::readWanted, this, &TFrm_Main::lv_DevClick);
    connect(devList_, &DeviceListView::contextMenuWanted, this, &TFrm_Main::pm_NetDevPopup);
    connect(devModel_, &DeviceListModel::searchSettled, this,
            [this](int count) { LogOpOk(langText("lang_Hint_DevNum") + QString::number(count)); });
}

void TFrm_Main::buildParamPane(QWidget* bg)
{
    paramPane_ = new QTabWidget(bg);
    paramPane_->setObjectName("rzpgcntrl_Param");
    paramPane_->setGeometry(mainlayout::ParamPane);
    // Its tabs are never shown: Tab goes from the search controls straight into the page.
    paramPane_->setFocusPolicy(Qt::NoFocus);
    paramPane_->tabBar()->setFocusPolicy(Qt::NoFocus);
    // Page order and captions are fixed; the captions are never translated.
    xaPage_ = new XaPage;
    xbPage_ = new XbPage;
    xcPage_ = new XcPage;
    paramPane_->addTab(xaPage_, QString::fromUtf8("XA串口网络 XC串口"));
    paramPane_->addTab(xbPage_, QString::fromUtf8("XB串口网络"));
    paramPane_->addTab(xcPage_, "XCNet");
    // The five save buttons go to the same btn_Click as the search and serial read buttons, each
    // passing itself.
    for (QPushButton* b : {xaPage_->netSaveButton(), xaPage_->serialSaveButton(), xbPage_->netSaveButton(),
                           xbPage_->serialSaveButton(), xcPage_->saveButton()})
        connect(b, &QPushButton::clicked, this, [this, b] { btn_Click(b); });

    // Test buttons: they lie below the visible client area, out of the mouse's reach.
    const struct {
        const char* name;
        QRect geometry;
        int page;
    } testButtons[] = {{"btn1", {298, 590, 75, 25}, PageXA},
                       {"btn2", {214, 592, 75, 25}, PageXB},
                       {"btn3", {128, 588, 75, 25}, PageXC}};
    for (const auto& t : testButtons) {
        QPushButton* b = button(bg, t.name, QString::fromLatin1(t.name), t.geometry);
        b->setFocusPolicy(Qt::NoFocus);  // out of sight: Tab must not stop on them
        // The page number is copied into the lambda: t refers to an array local to this function,
        // which is gone before a click can come.
        connect(b, &QPushButton::clicked, this, [this, page = t.page] { ShowParamPage(page); });
    }
}

// Builds the right-click menu from a table whose order is the order on screen. The names are the
// contract with mni_LvRightMmClick, which compares them as text: with a row selected, a name it
// does not know does nothing, so an entry must be renamed in both places.
void TFrm_Main::buildDeviceMenu()
{
    pmNetDev_ = new QMenu(this);
    pmNetDev_->setObjectName("pm_NetDev");
    const struct {
        const char* name;
        const char* caption;  // nullptr: a separator
    } items[] = {{"mniReadTheParam", "读取参数"}, {"mniN4", nullptr},
                 {"mni_OpenWeb", "打开网页"},     {"mni_Restart", "重启设备"},
                 {"mni_FirmwareUp", "固件升级"},  {"mni_Reset", "恢复出厂设置"},
                 {"mniN5", nullptr},              {"mni_CopyTheMac", "复制选中MAC"},
                 {"mni_CopeAllMac", "复制所有MAC"}};
    for (const auto& i : items) {
        QAction* a = i.caption ? pmNetDev_->addAction(QString::fromUtf8(i.caption))
                               : pmNetDev_->addSeparator();
        // Separators are named and stored too, so with deviceItems_ empty at the start, an index
        // in it equals the row in the table: mni_OpenWeb is 2 and mni_CopeAllMac is 8.
        a->setObjectName(i.name);
        deviceItems_.push_back(a);
    }
    // The front entry is the read item only while that stays the first row of the table. With it
    // hidden, the mniN4 separator comes first, and QMenu by default does not show a leading
    // separator.
    deviceItems_.front()->setVisible(false);  // the read item is never shown
    connect(pmNetDev_, &QMenu::triggered, this, &TFrm_Main::mni_LvRightMmClick);
}

void TFrm_Main::buildStatusBar()
{
    stat1_ = statusBar();
    stat1_->setObjectName("stat1");
    stat1_->setSizeGripEnabled(false);
    // Two panels, 400 and 50 wide; nothing is ever written to them.
    for (int width : {400, 50}) {
        // The status bar owns each label; addWidget places them from the left in loop order, so
        // the panel 400 wide comes first.
        auto* panel = new QLabel(stat1_);
        panel->setFixedWidth(width);
        stat1_->addWidget(panel);
    }
}

}  // namespace p7
