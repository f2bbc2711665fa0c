// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of the main window, at the places and sizes of its layout. Captions here are the
// layout's placeholders; ApplyMainTexts puts the texts of the current language on them.
#include "Unit_Main.h"

#include "DeviceFilter.h"
#include "DeviceListView.h"
#include "DeviceMenu.h"
#include "EngineLog.h"
#include "UiText.h"
#include "FixedTabWidget.h"
#include "FreshActions.h"
#include "BackupAction.h"
#include "DemoUpgrade.h"
#include "HistoryAction.h"
#include "LogPane.h"
#include "LogSaver.h"
#include "ModuleActions.h"
#include "ModuleRegistry.h"
#include "PageCode.h"
#include "PageEdits.h"
#include "ParamPane.h"
#include "SaveController.h"
#include "SerialTab.h"
#include "SiteSearch.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QItemSelectionModel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>

namespace p7 {

namespace {

// Creates the main window's menus, tabs, panes and status bar and connects their signals to the
// objects that act on them. The build methods hand each other member pointers, so their order
// matters: buildMenus makes the actions that the log saver and the device menu need,
// buildSearchTabs the list, the logs and the filter, and buildParamPane the save and edit
// controllers that buildDeviceMenu passes on. The status bar comes last because it gives its panel
// to the filter. Qt parents own the controls, so the pointers kept here are not deleted by hand.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, QRect geometry)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    b->setAutoDefault(true);  // Enter presses the focused button, as Space does
    return b;
}

// The menu owns the action it adds, so the pointer is good for as long as the menu lives.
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
    QMenu* file = mm1->addMenu(QString::fromUtf8("文件(&F)"));
    file->setObjectName("mni_File");
    QAction* pswd = item(file, "mni_Pswd", QString::fromUtf8("用户名密码"));
    file->addSeparator()->setObjectName("mniN_Profiles");
    mniExportConfig_ = item(file, "mni_ExportConfig", QString::fromUtf8("导出配置…"));
    mniApplyProfile_ = item(file, "mni_ApplyProfile", QString::fromUtf8("应用配置文件…"));
    mniSaveLog_ = item(file, "mni_SaveLog", QString::fromUtf8("保存日志…"));
    // Kept in a variable because history_ needs it below; the separator therefore has to exist
    // before HistoryAction is made.
    QAction* exitSeparator = file->addSeparator();
    exitSeparator->setObjectName("mniN_Exit");
    QAction* exit = item(file, "mni_Exit", QString::fromUtf8("退出"));
    history_ = new HistoryAction(file, exitSeparator, this);

    QMenu* lang = mm1->addMenu(QString::fromUtf8("语言(&L)"));
    lang->setObjectName("mni_Lang");
    mniCn_ = item(lang, "mni_Cn", QString::fromUtf8("中文"));
    mniEn_ = item(lang, "mni_En", "English");
    // An action group is exclusive by default: ticking one language unticks the other, and a click
    // on the ticked one leaves it ticked.
    auto* languages = new QActionGroup(this);
    for (QAction* a : {mniCn_, mniEn_}) {
        a->setCheckable(true);
        languages->addAction(a);
    }

    QMenu* help = mm1->addMenu(QString::fromUtf8("帮助(&H)"));
    help->setObjectName("mni_Help");
    mniAbout_ = item(help, "mni_About", QString::fromUtf8("关于"));
    mniHint_ = item(help, "mni_Hint", QString::fromUtf8("实时帮助"));
    // Qt flips the tick before it emits triggered, so mni_HintClick reads the new state.
    mniHint_->setCheckable(true);
    mniUp_ = item(help, "mni_Up", QString::fromUtf8("检查更新"));
    mniWorkOrder_ = item(help, "mni_WorkOrder", QString::fromUtf8("提交问题"));

    // pswd and exit can stay local because nothing touches them after this; the other actions are
    // members since settings, texts or later build steps use them again.
    connect(pswd, &QAction::triggered, this, &TFrm_Main::mni_PswdClick);
    connect(exit, &QAction::triggered, this, &TFrm_Main::mni_ExitClick);
    connect(mniCn_, &QAction::triggered, this, &TFrm_Main::mni_CnClick);
    connect(mniEn_, &QAction::triggered, this, &TFrm_Main::mni_EnClick);
    connect(mniAbout_, &QAction::triggered, this, &TFrm_Main::mni_AboutClick);
    connect(mniHint_, &QAction::triggered, this, &TFrm_Main::mni_HintClick);
    connect(mniUp_, &QAction::triggered, this, &TFrm_Main::mni_UpClick);
    connect(mniWorkOrder_, &QAction::triggered, this, &TFrm_Main::mni_WorkOrderClick);
}

void TFrm_Main::buildSearchTabs(QWidget* bg)
{
    srchTabs_ = new FixedTabWidget(bg);
    srchTabs_->setObjectName("rzpgcntrl_Srch");
    srchTabs_->setGeometry(mainlayout::SearchTabs);

    auto* netTab = new QWidget;
    netTab->setObjectName("rztbsht_Net");
    devModel_ = new DeviceListModel(this);
    devList_ = new DeviceListView(devModel_, netTab);
    // The filter above the list and the count under it take the list's top and bottom; the list
    // takes what the window gives (385 x 132 at its first size).
    auto* filterEdit = new QLineEdit(netTab);
    filterEdit->setObjectName("edt_DevFilter");
    filterEdit->setFixedHeight(22);
    auto* countLine = new QLabel(netTab);
    countLine->setObjectName("lbl_DevCount");
    countLine->setFixedHeight(18);
    btnSearch_ = button(netTab, "btn_Search", QString::fromUtf8("搜索设备"), {12, 188, 250, 35});
    btnSearchRange_ = button(netTab, "btn_SearchRange", QString::fromUtf8("搜索地址…"), {268, 188, 129, 35});
    for (QPushButton* b : {btnSearch_, btnSearchRange_})
        b->setFixedHeight(35);
    btnSearchRange_->setMinimumWidth(129);
    auto* column = new QVBoxLayout(netTab);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(3);
    column->addWidget(filterEdit);
    column->addSpacing(1);
    column->addWidget(devList_, 1);
    column->addWidget(countLine);
    column->addSpacing(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(btnSearch_, 2);
    buttons->addWidget(btnSearchRange_, 1);
    column->addLayout(buttons);
    // Tab as the tab reads: the filter, the list, Search, Search addresses.
    setTabOrder(filterEdit, devList_);
    setTabOrder(devList_, btnSearch_);
    setTabOrder(btnSearch_, btnSearchRange_);
    srchTabs_->addTab(netTab, QString::fromUtf8("通过网络操作"));

    serialTab_ = new SerialTab(parts_.serial);
    srchTabs_->addTab(serialTab_, QString::fromUtf8("通过串口操作"));

    logs_ = new LogPane(bg);
    logs_->setGeometry(mainlayout::LogTabs);
    engineLog_ = new EngineLog(logs_, this, this);
    logSaver_ = new LogSaver(logs_, mniSaveLog_, this, this);
    connect(engineLog_, &EngineLog::pageWanted, this, &TFrm_Main::ShowParamPage);

    devFilter_ = new DeviceFilter(devList_, filterEdit, countLine, nullptr, this);
    connect(btnSearch_, &QPushButton::clicked, this, &TFrm_Main::btn_SearchClick);
    // After the broadcast has begun: the ticked sites too.
    siteSearch_ = new SiteSearch({parts_.udp, devModel_, logs_, parts_.cfg, this, btnSearchRange_}, this);
    connect(btnSearch_, &QPushButton::clicked, siteSearch_, &SiteSearch::searchTickedSites);
    connect(btnSearchRange_, &QPushButton::clicked, siteSearch_, &SiteSearch::btn_SearchRangeClick);
    connect(srchTabs_->tabBar(), &QTabBar::tabBarClicked, this, &TFrm_Main::rzpgcntrl_SrchTabClick);
    connect(devModel_, &DeviceListModel::searchSettled, this,
            [this](int count) {
                logs_->LogOpOk(langText("lang_Hint_DevNum") + QString::number(count) + fresh_->countNote());
            });
}

void TFrm_Main::buildParamPane(QWidget* bg)
{
    paramPane_ = new ParamPane(bg);
    paramPane_->setFixedSize(mainlayout::ParamPane.size());
    connect(paramPane_, &ParamPane::pageBuilt, this, &TFrm_Main::pageBuilt);
    registry_ = new ModuleRegistry(parts_.udp, KeptLoginsBeside(parts_.cfg), this);
    saves_ = new SaveController({parts_.udp, parts_.serial, paramPane_, devList_, serialTab_, logs_, registry_}, this);
    connect(saves_, &SaveController::pageWanted, this, &TFrm_Main::ShowParamPage);
    connect(devList_->selectionModel(), &QItemSelectionModel::selectionChanged, saves_,
            &SaveController::selectionChanged);
    // A click or Enter reads the row, asking first when that would replace unsaved edits.
    edits_ = new PageEdits({paramPane_, saves_, devList_, this}, this);
    connect(saves_, &SaveController::pageSettled, edits_, &PageEdits::pageSettled);
    connect(devList_, &DeviceListView::listClicked, edits_, &PageEdits::readSelected);
    connect(devList_, &DeviceListView::readWanted, edits_, &PageEdits::readSelected);
}

void TFrm_Main::buildLayout(QWidget* bg)
{
    // The search tabs over the logs, the user moving the line between them; the parameter pane
    // beside them keeps its width. At the first size everything lies where the layout has it.
    split_ = new QSplitter(Qt::Vertical, bg);
    split_->setObjectName("spl_SrchLogs");
    split_->setChildrenCollapsible(false);
    split_->setHandleWidth(mainlayout::LogTabs.top() - mainlayout::SearchTabs.bottom() - 1);
    split_->addWidget(srchTabs_);
    split_->addWidget(logs_);
    split_->setSizes({mainlayout::SearchTabs.height(), mainlayout::LogTabs.height()});
    srchTabs_->setMinimumHeight(mainlayout::SearchTabs.height());
    logs_->setMinimumHeight(mainlayout::LogTabs.height() / 2);
    rows_ = new QHBoxLayout(bg);
    rows_->setSpacing(mainlayout::ParamPane.left() - mainlayout::SearchTabs.right() - 1);
    rows_->addWidget(split_, 1);
    rows_->addWidget(paramPane_, 0, Qt::AlignTop);
}

void TFrm_Main::buildDeviceMenu()
{
    pmNetDev_ = new DeviceMenu(this);
    actions_ = new ModuleActions({parts_.udp, devList_, pmNetDev_, logs_, saves_, paramPane_, this, parts_.demo, edits_, registry_},
                                 this);
    connect(actions_, &ModuleActions::pageWanted, this, &TFrm_Main::ShowParamPage);
    connect(actions_, &ModuleActions::searchWanted, btnSearch_, &QPushButton::click);
    connect(devList_, &DeviceListView::contextMenuWanted, actions_, &ModuleActions::pm_NetDevPopup);
    connect(devList_, &DeviceListView::selectedDevicesChanged, pmNetDev_, &DeviceMenu::nameCopyItems);
    connect(pmNetDev_->mniReadTheParam, &QAction::triggered, actions_, &ModuleActions::mniReadTheParamClick);
    connect(pmNetDev_->mni_OpenWeb, &QAction::triggered, actions_, &ModuleActions::mni_OpenWebClick);
    connect(pmNetDev_->mni_Restart, &QAction::triggered, actions_, &ModuleActions::mni_RestartClick);
    connect(pmNetDev_->mni_FirmwareUp, &QAction::triggered, actions_, &ModuleActions::mni_FirmwareUpClick);
    connect(pmNetDev_->mni_Reset, &QAction::triggered, actions_, &ModuleActions::mni_ResetClick);
    connect(pmNetDev_->mni_CopyTheMac, &QAction::triggered, actions_, &ModuleActions::mni_CopyTheMacClick);
    connect(pmNetDev_->mni_CopeAllMac, &QAction::triggered, actions_, &ModuleActions::mni_CopeAllMacClick);
    connect(pmNetDev_->mni_DevApplyProfile, &QAction::triggered, actions_, &ModuleActions::mni_ApplyProfileClick);
    connect(mniExportConfig_, &QAction::triggered, actions_, &ModuleActions::mni_ExportConfigClick);
    connect(mniApplyProfile_, &QAction::triggered, actions_, &ModuleActions::mni_ApplyProfileClick);

    fresh_ = new FreshActions({parts_.udp, devList_, pmNetDev_, logs_, this, registry_, parts_.demo}, this);
    // File > Back up modules… beside File > Change history; Replace a failed module… last in the menu.
    backup_ = new BackupAction(qobject_cast<QMenu*>(history_->item()->parent()), history_->item(),
                               {this, devList_, logs_, registry_, parts_.cfg, pmNetDev_, parts_.udp,
                                parts_.demo ? std::optional(DemoUpgradeNetwork(*parts_.demo)) : std::nullopt});
    connect(history_, &HistoryAction::restoreRequested, backup_, &BackupAction::restoreFromHistory);
    const auto askLogin = [this](const std::vector<Module>& rejected, std::function<void()> go) {
        fresh_->askLoginFor(rejected, std::move(go));
    };
    actions_->setLoginAsker(askLogin);
    saves_->setLoginAsker(askLogin);
    connect(actions_, &ModuleActions::loginRejected, fresh_, &FreshActions::moduleRefusedLogin);
    connect(saves_, &SaveController::loginRejected, fresh_, &FreshActions::moduleRefusedLogin);
}

void TFrm_Main::buildStatusBar()
{
    QStatusBar* stat1 = statusBar();
    stat1->setObjectName("stat1");
    stat1->setSizeGripEnabled(false);
    // Two panels, 400 and 50 wide; the first says how many rows are selected.
    for (int width : {400, 50}) {
        auto* panel = new QLabel(stat1);
        panel->setFixedWidth(width);
        stat1->addWidget(panel);
        // The width tells the two panels apart, so this 400 must match the one in the loop's list;
        // otherwise the filter would get no panel for its count.
        if (width == 400) {
            panel->setObjectName("lbl_Selected");
            devFilter_->setSelectedPanel(panel);
        }
    }
}

}  // namespace p7
