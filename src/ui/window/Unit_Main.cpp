// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit_Main.h"

#include "DeviceFilter.h"
#include "DeviceListModel.h"
#include "DeviceListView.h"
#include "DeviceMenu.h"
#include "EngineLog.h"
#include "FileFolders.h"
#include "FixedTabWidget.h"
#include "BackupAction.h"
#include "HistoryAction.h"
#include "HoverHelp.h"
#include "LanguageChange.h"
#include "LogPane.h"
#include "LogSaver.h"
#include "ModuleActions.h"
#include "FreshActions.h"
#include "ModuleLogin.h"
#include "OwnCaptions.h"
#include "OwnTexts.h"
#include "PageCode.h"
#include "PageEdits.h"
#include "ParamPane.h"
#include "QtPath.h"
#include "QtTranslations.h"
#include "SaveController.h"
#include "SerialExchange.h"
#include "SerialTab.h"
#include "SiteSearch.h"
#include "TextTables.h"
#include "UiLogging.h"
#include "UiText.h"
#include "Unit_About.h"
#include "Unit_Pswd.h"
#include "UrlOpener.h"
#include "Unit_AppLang.h"
#include "Unit_Udp.h"
#include "Unit_Version.h"
#include "XaPage.h"
#include "XbPage.h"
#include "XcPage.h"
#include "frmUpgrade.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>

namespace p7 {

TFrm_Main::TFrm_Main(const MainParts& parts, QWidget* parent) : QMainWindow(parent), parts_(parts)
{
    setObjectName("TFrm_Main");
    // It opens at the layout's size and grows with the job: resized, maximised.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    auto* bg = new QWidget(this);
    bg->setObjectName("pnl_Bg");
    setCentralWidget(bg);
    buildMenus();
    buildSearchTabs(bg);
    buildParamPane(bg);
    buildDeviceMenu();
    buildStatusBar();
    buildLayout(bg);
    const int height = menuBar()->sizeHint().height() + mainlayout::ClientHeight;
    // The logs end where the layout has them, above the status bar.
    const int below = std::max(0, mainlayout::ClientHeight - statusBar()->sizeHint().height() -
                                      mainlayout::LogTabs.bottom() - 1);
    rows_->setContentsMargins(mainlayout::SearchTabs.left(), mainlayout::SearchTabs.top(),
                              mainlayout::WideWidth - mainlayout::ParamPane.right() - 1, below);
    setMinimumSize(mainlayout::WideWidth, height);
    resize(mainlayout::WideWidth, height);
    normalSize_ = QSize(mainlayout::NarrowWidth, height);
    FormCreate();
}

TFrm_Main::~TFrm_Main()
{
    // A window destroyed without having been closed still saves its settings. This works here
    // because Qt deletes the child controls, which currentSettings reads, after this body has
    // ended.
    if (!closed_)
        FormClose();
}

void TFrm_Main::FormCreate()
{
    const LangFileOutcome lang = InitAppLang(parts_.dirs.Files);
    if (lang == LangFileOutcome::CreateFailed || lang == LangFileOutcome::ReadFailed)
        qCWarning(lcUi, "the language file in %s could not be %s; the built-in texts stand in",
                  qPrintable(ToQtPath(parts_.dirs.Files)), lang == LangFileOutcome::CreateFailed ? "created" : "read");
    LoadSettings();
    // Every text in the settings' language, the parts' too, as a switch to it gives them.
    QEvent texts(QEvent::LanguageChange);
    QCoreApplication::sendEvent(this, &texts);
    // First in the log, before the channel hint the arrangement writes.
    if (parts_.demo)
        logs_->LogOp(ownText(OwnText::DemoMode), logcolour::Green);
    Arrange();
    ShowParamPage(PageNone);
    restoreWindowSettings();
    connectEngine();
}

void TFrm_Main::LoadSettings()
{
    std::string error;
    if (parts_.cfg)
        settings_ = parts_.cfg->LoadSettings(&error);
    if (!error.empty())
        qCWarning(lcUi, "%s", error.c_str());
    if (LangList)
        LangList->IsChinese = settings_.Language;
    UseQtTranslations(settings_.Language);
    mniCn_->setChecked(settings_.Language);
    mniEn_->setChecked(!settings_.Language);
    mniAbout_->setVisible(!settings_.CustomMode);
    mniHint_->setChecked(settings_.RealTimeHelp);
    mniUp_->setVisible(!settings_.CustomMode);
    mniWorkOrder_->setVisible(!settings_.CustomMode);
    SetHoverHelpOn(settings_.RealTimeHelp);
    if (const auto stored = StoredLogin(settings_); stored && parts_.udp)
        parts_.udp->setLogin(*stored);
    // The port list is read when the serial tab is first chosen: reading it walks every tty of
    // the system, which would slow the start for a tab that is not shown.
    serialTab_->setPreferredPort(QString::fromStdString(settings_.LocalCom));
    serialTab_->setModel(settings_.XNum == XNumXB ? KindXB : settings_.XNum == XNumXC ? KindXC : KindXA);
    // The demo's folder goes when it ends: its image's folder is never offered to a file dialog.
    if (parts_.demo && !parts_.demo->firmwareFile.isEmpty())
        NeverOfferFolder(QFileInfo(parts_.demo->firmwareFile).absolutePath());
    // The demo's serial module is an XB on a pty of its own.
    if (parts_.demo && !parts_.demo->serialPort.isEmpty()) {
        serialTab_->setPreferredPort(parts_.demo->serialPort);
        serialTab_->setModel(KindXB);
    }
}

TSettings TFrm_Main::currentSettings() const
{
    TSettings s = settings_;
    s.Language = LangList ? LangList->IsChinese : settings_.Language;
    s.RealTimeHelp = mniHint_->isChecked();
    s.LocalCom = serialTab_->selectedPort().toStdString();
    const DevKind model = serialTab_->model();
    s.XNum = model == KindXB ? XNumXB : model == KindXC ? XNumXC : XNumXA;
    KeepLoginIn(s, parts_.udp ? parts_.udp->login() : Login{FactoryLoginUser(), FactoryLoginPassword()});
    if (upgrade_)  // not made: its settings are still those read at start
        s.Upgrade = upgrade_->settings();
    return s;
}

void TFrm_Main::SaveSettings()
{
    if (!parts_.cfg)
        return;
    if (!parts_.cfg->SaveSettings(currentSettings()))
        qCWarning(lcUi, "%s", parts_.cfg->lastError().c_str());
    if (!parts_.cfg->SaveWindowSettings(currentWindowSettings()))
        qCWarning(lcUi, "%s", parts_.cfg->lastError().c_str());
}

void TFrm_Main::connectEngine()
{
    engineLog_->attach(parts_.udp, parts_.serial);
    if (TUdpSvr* udp = parts_.udp) {
        // devModel_ is the context object, so Qt drops this connection when the model is
        // destroyed.
        connect(udp, &TUdpSvr::OnDeviceFound, devModel_,
                [this](const Module& module) { devModel_->appendRow(DeviceRow::of(module)); });
        // Replies go straight to saves_, which asks for a page through its pageWanted signal.
        connect(udp, &TUdpSvr::OnParams, saves_, &SaveController::UdpReadReply);
        connect(udp, &TUdpSvr::OnCloudParams, saves_, &SaveController::UdpReadCloud);
        connect(udp, &TUdpSvr::OnRequestDone, saves_, &SaveController::requestDone);
    }
    if (SerialExchange* serial = parts_.serial) {
        connect(serial, &SerialExchange::xbParams, saves_, &SaveController::serialXbParams);
        connect(serial, &SerialExchange::xaReply, saves_, &SaveController::ShowXaReply);
    }
}

void TFrm_Main::closeEvent(QCloseEvent* event)
{
    // A window can be closed more than once; the later times just accept the event.
    if (!closed_)
        FormClose();
    event->accept();
}

void TFrm_Main::FormClose()
{
    // Set first, so that neither a second close event nor the destructor starts this again.
    closed_ = true;
    if (parts_.udp) {
        // Cuts the service's signals to this window before stopping it, so that stopping calls no
        // slot of a closing window.
        parts_.udp->disconnect(this);
        parts_.udp->Deactivate();
    }
    // Still reads the login from the service, so the service has to outlive this call even though
    // it is already deactivated.
    SaveSettings();
}

void TFrm_Main::ApplyMainTexts()
{
    setWindowTitle(langText("lang_Main_Title") + " V" + QString::fromStdString(GetVersionText()) +
                   (parts_.demo ? ownText(OwnText::DemoTitleMark) : QString()));
    // What a task bar shows for the minimised program.
    setWindowIconText(langText("lang_Main_AppTitle"));
    devModel_->setCaptions({langText("lang_Lv_DevIP"), langText("lang_Lv_DevName"),
                            langText("lang_Lv_MAC"), langText("lang_Lv_Version")});
    ApplyCaptions(this, MainCaptionTexts());
    ApplyOwnCaptions(this);
    // The device menu is not a child of the window's widgets.
    ApplyCaptions(pmNetDev_, MainCaptionTexts());
    pmNetDev_->nameCopyItems(int(devList_->selectedDevices().size()));
    ApplyItems(this, MainItemTexts());
    ApplyHints(this, MainHintTexts());
    ApplyAccessibleNames(this, MainNameTexts());
    devList_->setAccessibleName(ownText(OwnText::DeviceListName));
    srchTabs_->tabBar()->setAccessibleName(ownText(OwnText::ChannelTabsName));
    mniExportConfig_->setText(ownText(OwnText::ExportConfigItem));
    mniApplyProfile_->setText(ownText(OwnText::ApplyProfileItem));
    textsChinese_ = LangList && LangList->IsChinese;
}

void TFrm_Main::changeEvent(QEvent* event)
{
    // The parts and the child windows retranslate themselves as the event reaches them. Qt posts
    // one more when its translator is installed at start: the texts are already in that language.
    if (event->type() == QEvent::LanguageChange && textsChinese_ != (LangList && LangList->IsChinese))
        ApplyMainTexts();
    QMainWindow::changeEvent(event);
}

void TFrm_Main::pageBuilt(QWidget* page)
{
    // Built after the window's texts were applied: its own texts now, in the current language.
    ApplyCaptions(page, MainCaptionTexts());
    ApplyOwnCaptions(page);
    ApplyItems(page, MainItemTexts());
    ApplyHints(page, MainHintTexts());
    ApplyAccessibleNames(page, MainNameTexts());
    // The two long option captions of the XB page wrap onto a second line.
    for (const char* name : {"rzchckbx_ConnSendId", "rzchckbx_DataWithId"})
        if (QObject* box = page->findChild<QObject*>(name))
            box->setProperty("wordWrap", true);
    if (auto* xa = qobject_cast<XaPage*>(page)) {
        connect(xa->netSaveButton(), &QPushButton::clicked, saves_, &SaveController::btn_XASetClick);
        connect(xa->serialSaveButton(), &QPushButton::clicked, saves_, &SaveController::btn_ComSetClick);
    } else if (auto* xb = qobject_cast<XbPage*>(page)) {
        connect(xb->netSaveButton(), &QPushButton::clicked, edits_, &PageEdits::btn_XBNetSetClick);
        connect(xb->serialSaveButton(), &QPushButton::clicked, saves_, &SaveController::btn_XBComSetClick);
    } else if (auto* xc = qobject_cast<XcPage*>(page)) {
        connect(xc->saveButton(), &QPushButton::clicked, edits_, &PageEdits::btn_XCNetSetClick);
    }
    showSaveButtons(page);
}

void TFrm_Main::showSaveButtons(QWidget* page)
{
    // The channel chosen last shows its save buttons; btn_XCNetSet shows on both.
    if (auto* xa = qobject_cast<XaPage*>(page)) {
        // The two buttons take opposite values of serialChannel_, so one of them shows at a time.
        xa->serialSaveButton()->setVisible(serialChannel_);
        xa->netSaveButton()->setVisible(!serialChannel_);
    } else if (auto* xb = qobject_cast<XbPage*>(page)) {
        xb->serialSaveButton()->setVisible(serialChannel_);
        xb->netSaveButton()->setVisible(!serialChannel_);
    }
}

void TFrm_Main::setWindowMakers(WindowMakers makers)
{
    makers_ = std::move(makers);
    actions_->setUpgradeWindowMaker([this] { return upgradeWindow(); });
    fresh_->setPswdWindow([this] { return pswdWindow(); });
}

TFrm_About* TFrm_Main::aboutWindow()
{
    if (!about_ && makers_.about)
        about_ = makers_.about();
    return about_;
}

TFrm_Pswd* TFrm_Main::pswdWindow()
{
    if (pswd_ || !makers_.pswd)
        return pswd_;
    pswd_ = makers_.pswd();
    fresh_->setPswd(pswd_);
    // The login lives in the UDP service; the dialog shows it and hands a new one to it.
    if (parts_.udp) {
        pswd_->setLogin(parts_.udp->login());
        connect(pswd_, &TFrm_Pswd::loginChosen, parts_.udp, &TUdpSvr::setLogin);
    }
    return pswd_;
}

Tfrm_Upgrade* TFrm_Main::upgradeWindow()
{
    if (upgrade_ || !makers_.upgrade)
        return upgrade_;
    upgrade_ = makers_.upgrade();
    actions_->setUpgradeWindow(upgrade_);
    return upgrade_;
}

void TFrm_Main::mni_PswdClick()
{
    fresh_->pswdFromMenu();  // opened by the user, not by a refused login: nothing is retried
    showPswd();
}

void TFrm_Main::showPswd()
{
    if (TFrm_Pswd* pswd = pswdWindow())
        pswd->showModal();
}

void TFrm_Main::switchLanguage(bool chinese)
{
    mniCn_->setChecked(chinese);
    mniEn_->setChecked(!chinese);
    if (LangList)
        LangList->IsChinese = chinese;
    UseQtTranslations(chinese);
    AnnounceLanguageChange();
    if (parts_.cfg && !parts_.cfg->SaveLanguage(chinese))
        logs_->LogOp(ownText(OwnText::SettingsNotSaved) + QString::fromStdString(parts_.cfg->lastError()),
                     logcolour::Red);
}

void TFrm_Main::ShowParamPage(int page)
{
    switch (page) {
    case PageNone:
        srchTabs_->shareWidthAmongTabs(4);
        logs_->shareWidthAmongTabs(3);
        showPane(false);
        break;
    case PageXA:
    case PageXB:
    case PageXC:
        showPane(true);
        paramPane_->showPage(page);
        break;
    default:
        return;
    }
    pmNetDev_->enableForPage(page);
    actions_->setShownPage(page);
}

void TFrm_Main::Arrange()
{
    srchTabs_->setCurrentIndex(0);
    logs_->setCurrentIndex(0);
    // Puts both logs at the same place, so the text does not jump when the log tab changes.
    logs_->dataStreamLog()->move(logs_->operationLog()->pos());
    // Called directly because setCurrentIndex emits no tabBarClicked; this sets serialChannel_ and
    // writes the first channel hint.
    rzpgcntrl_SrchTabClick(0);
}

void TFrm_Main::rzpgcntrl_SrchTabClick(int index)
{
    // A click beside the tabs arrives as -1 and would otherwise count as the serial channel.
    if (index < 0)
        return;
    srchTabs_->setCurrentIndex(index);
    serialChannel_ = index != 0;
    // Pages not built yet return null and get their buttons right in pageBuilt. PageXC is left out
    // because showSaveButtons changes nothing on it.
    for (int page : {PageXA, PageXB})
        if (QWidget* built = paramPane_->builtPage(page))
            showSaveButtons(built);
    if (index == 0) {
        logs_->LogOp(langText("lang_rztbsht_Net") + "," + langText("lang_ts_CfgFree"), logcolour::Maroon);
    } else {
        serialTab_->entered();
        logs_->LogOp(langText("lang_rztbsht_Com") + "," + langText("lang_ts_CfgGnd"), logcolour::Maroon);
    }
    // A page shown so far was read over the channel chosen before, so it is hidden. A click on the
    // tab already in front hides it as well.
    ShowParamPage(PageNone);
}

void TFrm_Main::mni_ExitClick()
{
    // Goes through closeEvent, so the settings are saved as with the window's close button.
    close();
}

void TFrm_Main::mni_CnClick()
{
    switchLanguage(true);
}

void TFrm_Main::mni_EnClick()
{
    switchLanguage(false);
}

void TFrm_Main::mni_AboutClick()
{
    if (TFrm_About* about = aboutWindow())
        about->showModal();
}

void TFrm_Main::mni_HintClick()
{
    // Takes effect at once; currentSettings reads the tick again when the window closes.
    SetHoverHelpOn(mniHint_->isChecked());
}

void TFrm_Main::mni_UpClick()
{
    OpenUrlOrReport(QUrl(langText("lang_Menu_DownUrl")), logs_);
}

void TFrm_Main::mni_WorkOrderClick()
{
    OpenUrlOrReport(QUrl(QString::fromStdString(WorkOrderUrl())), logs_);
}

void TFrm_Main::btn_SearchClick()
{
    // Cleared before anything is sent, so the lines of this search stay in the logs.
    logs_->clearBoth();
    // The model has to begin its search before Search sends, so that the answers count towards the
    // new one.
    devModel_->beginSearch();
    fresh_->searchStarted();
    if (parts_.udp) {
        parts_.udp->Search();
        devModel_->setLocalNetworks(parts_.udp->bindingNetworks());
    }
}

}  // namespace p7
