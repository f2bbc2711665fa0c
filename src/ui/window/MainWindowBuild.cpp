// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of the main window, at the places and sizes of its layout. Captions here are the
// layout's placeholders; ApplyMainTexts puts the texts of the current language on them.
#include "Unit_Main.h"

#include "DeviceListView.h"
#include "DeviceMenu.h"
#include "UiText.h"
#include "FixedTabWidget.h"
#include "LogPane.h"
#include "ParamPane.h"
#include "SaveController.h"
#include "SerialTab.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QItemSelectionModel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>

namespace p7 {

namespace {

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
    mniFile_->addSeparator()->setObjectName("mniN_Profiles");
    mniExportConfig_ = item(mniFile_, "mni_ExportConfig", QString::fromUtf8("导出配置…"));
    mniApplyProfile_ = item(mniFile_, "mni_ApplyProfile", QString::fromUtf8("应用配置文件…"));
    mniFile_->addSeparator()->setObjectName("mniN_Exit");
    mniExit_ = item(mniFile_, "mni_Exit", QString::fromUtf8("退出"));

    mniLang_ = mm1->addMenu(QString::fromUtf8("语言(&L)"));
    mniLang_->setObjectName("mni_Lang");
    mniCn_ = item(mniLang_, "mni_Cn", QString::fromUtf8("中文"));
    mniEn_ = item(mniLang_, "mni_En", "English");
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

    connect(mniPswd_, &QAction::triggered, this, &TFrm_Main::mni_PswdClick);
    connect(mniExit_, &QAction::triggered, this, &TFrm_Main::mni_ExitClick);
    connect(mniExportConfig_, &QAction::triggered, this, &TFrm_Main::mni_ExportConfigClick);
    connect(mniApplyProfile_, &QAction::triggered, this, &TFrm_Main::mni_ApplyProfileClick);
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

    netTab_ = new QWidget;
    netTab_->setObjectName("rztbsht_Net");
    devModel_ = new DeviceListModel(this);
    devList_ = new DeviceListView(devModel_, netTab_);
    devList_->setGeometry(12, 14, 385, 162);
    btnSearch_ = button(netTab_, "btn_Search", QString::fromUtf8("搜索设备"), {12, 188, 385, 35});
    srchTabs_->addTab(netTab_, QString::fromUtf8("通过网络操作"));

    serialTab_ = new SerialTab(parts_.serial);
    srchTabs_->addTab(serialTab_, QString::fromUtf8("通过串口操作"));

    logs_ = new LogPane(bg);
    logs_->setGeometry(mainlayout::LogTabs);

    connect(btnSearch_, &QPushButton::clicked, this, &TFrm_Main::btn_SearchClick);
    connect(srchTabs_->tabBar(), &QTabBar::tabBarClicked, this, &TFrm_Main::rzpgcntrl_SrchTabClick);
    connect(devList_, &DeviceListView::listClicked, this, &TFrm_Main::lv_DevClick);
    connect(devList_, &DeviceListView::readWanted, this, &TFrm_Main::lv_DevClick);
    connect(devList_, &DeviceListView::contextMenuWanted, this, &TFrm_Main::pm_NetDevPopup);
    connect(devModel_, &DeviceListModel::searchSettled, this,
            [this](int count) { logs_->LogOpOk(langText("lang_Hint_DevNum") + QString::number(count)); });
}

void TFrm_Main::buildParamPane(QWidget* bg)
{
    paramPane_ = new ParamPane(bg);
    paramPane_->setGeometry(mainlayout::ParamPane);
    connect(paramPane_, &ParamPane::pageBuilt, this, &TFrm_Main::pageBuilt);
    saves_ = new SaveController({parts_.udp, parts_.serial, paramPane_, devList_, serialTab_, logs_}, this);
    connect(saves_, &SaveController::pageWanted, this, &TFrm_Main::ShowParamPage);
    connect(devList_->selectionModel(), &QItemSelectionModel::selectionChanged, saves_,
            &SaveController::selectionChanged);
}

void TFrm_Main::buildDeviceMenu()
{
    pmNetDev_ = new DeviceMenu(this);
    connect(pmNetDev_->mniReadTheParam, &QAction::triggered, this, &TFrm_Main::mniReadTheParamClick);
    connect(pmNetDev_->mni_OpenWeb, &QAction::triggered, this, &TFrm_Main::mni_OpenWebClick);
    connect(pmNetDev_->mni_Restart, &QAction::triggered, this, &TFrm_Main::mni_RestartClick);
    connect(pmNetDev_->mni_FirmwareUp, &QAction::triggered, this, &TFrm_Main::mni_FirmwareUpClick);
    connect(pmNetDev_->mni_Reset, &QAction::triggered, this, &TFrm_Main::mni_ResetClick);
    connect(pmNetDev_->mni_CopyTheMac, &QAction::triggered, this, &TFrm_Main::mni_CopyTheMacClick);
    connect(pmNetDev_->mni_CopeAllMac, &QAction::triggered, this, &TFrm_Main::mni_CopeAllMacClick);
    connect(pmNetDev_->mni_DevApplyProfile, &QAction::triggered, this, &TFrm_Main::mni_ApplyProfileClick);
}

void TFrm_Main::buildStatusBar()
{
    stat1_ = statusBar();
    stat1_->setObjectName("stat1");
    stat1_->setSizeGripEnabled(false);
    // Two panels, 400 and 50 wide; nothing is ever written to them.
    for (int width : {400, 50}) {
        auto* panel = new QLabel(stat1_);
        panel->setFixedWidth(width);
        stat1_->addWidget(panel);
    }
}

}  // namespace p7
