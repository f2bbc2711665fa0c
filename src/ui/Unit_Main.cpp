// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit_Main.h"

#include "CommandRules.h"
#include "DeviceListView.h"
#include "HoverHelp.h"
#include "OwnTexts.h"
#include "QtPath.h"
#include "ResetQuestion.h"
#include "SerialExchange.h"
#include "TextTables.h"
#include "UiLogging.h"
#include "UiText.h"
#include "Unit_About.h"
#include "Unit_Pswd.h"
#include "UrlOpener.h"
#include "Unit_AppLang.h"
#include "Unit_Udp.h"
#include "Unit_Version.h"
#include "frmUpgrade.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

namespace p7 {

namespace {

// Page buttons the channel switch shows and hides.
constexpr const char* NetSaveButtons[] = {"btn_XASet", "btn_XBNetSet"};
// btn_XCNetSet is in neither list, so a channel switch leaves it as it is.
constexpr const char* ComSaveButtons[] = {"btn_ComSet", "btn_XBComSet"};

}  // namespace

TFrm_Main::TFrm_Main(const MainParts& parts, QWidget* parent) : QMainWindow(parent), parts_(parts)
{
    setObjectName("TFrm_Main");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    bg_ = new QWidget(this);
    bg_->setObjectName("pnl_Bg");
    setCentralWidget(bg_);
    buildMenus();
    buildSearchTabs(bg_);
    buildParamPane(bg_);
    buildDeviceMenu();
    buildStatusBar();
    setFixedSize(mainlayout::ClientWidth, menuBar()->sizeHint().height() + mainlayout::ClientHeight);
    FormCreate();
}

TFrm_Main::~TFrm_Main()
{
    // Covers a window destroyed without being closed. It has to happen in this body: the child
    // widgets whose state SaveSettings reads are deleted afterwards, by the base class destructor.
    if (!closed_)
        FormClose();
}

// The order of the steps counts: LoadSettings puts the stored language into LangList, and
// ApplyMainTexts then looks its texts up in that language. The service is connected last, when the
// window is arranged.
void TFrm_Main::FormCreate()
{
    const LangFileOutcome lang = InitAppLang(parts_.dirs.Files);
    if (lang == LangFileOutcome::CreateFailed || lang == LangFileOutcome::ReadFailed)
        qCWarning(lcUi, "the language file in %s could not be %s; the built-in texts stand in",
                  qPrintable(ToQtPath(parts_.dirs.Files)), lang == LangFileOutcome::CreateFailed ? "created" : "read");
    LoadSettings();
    ApplyMainTexts();
    // First in the log, before the channel hint the arrangement writes.
    if (parts_.demo)
        LogOp(ownText(OwnText::DemoMode), logcolour::Green);
    ShowParamPage(-1);
    ShowParamPage(PageNone);
    CreateUdpService();
}

void TFrm_Main::LoadSettings()
{
    std::string error;
    if (parts_.cfg)
        settings_ = parts_.cfg->LoadSettings(&error);
    // An error is logged and no more; what LoadSettings returned is applied as it is, and without
    // a cfg the values already in settings_ are.
    if (!error.empty())
        qCWarning(lcUi, "%s", error.c_str());
    if (LangList)
        LangList->IsChinese = settings_.Language;
    mniCn_->setChecked(settings_.Language);
    mniEn_->setChecked(!settings_.Language);
    mniAbout_->setVisible(!settings_.CustomMode);
    mniHint_->setChecked(settings_.RealTimeHelp);
    mniUp_->setVisible(!settings_.CustomMode);
    mniWorkOrder_->setVisible(!settings_.CustomMode);
    SetHoverHelpOn(settings_.RealTimeHelp);
    UseStoredLogin(settings_);
    // The port list is read when the serial tab is first chosen: reading it walks every tty of
    // the system, which would slow the start for a tab that is not shown.
    preferredCom_ = QString::fromStdString(settings_.LocalCom);
    // A stored number that is neither PageXB nor PageXC selects XA, so a model is checked whatever
    // the settings hold.
    switch (settings_.XNum) {
    case PageXB: rbXB_->setChecked(true); break;
    case PageXC: rbXC_->setChecked(true); break;
    default: rbXA_->setChecked(true); break;
    }
    // The demo's serial module is an XB on a pty of its own.
    if (parts_.demo && !parts_.demo->serialPort.isEmpty()) {
        preferredCom_ = parts_.demo->serialPort;
        rbXB_->setChecked(true);
    }
}

// Starts from the loaded settings, so that values without a control here, such as CustomMode, are
// written back unchanged. The controls are read at the moment of the call.
TSettings TFrm_Main::currentSettings() const
{
    TSettings s = settings_;
    s.Language = LangList ? LangList->IsChinese : settings_.Language;
    s.RealTimeHelp = mniHint_->isChecked();
    s.LocalCom = selectedPort().toStdString();
    s.XNum = rbXA_->isChecked() ? PageXA : rbXB_->isChecked() ? PageXB : rbXC_->isChecked() ? PageXC : PageXA;
    KeepLoginIn(s);
    if (upgrade_)
        s.Upgrade = upgrade_->settings();
    return s;
}

void TFrm_Main::SaveSettings()
{
    if (!parts_.cfg)
        return;
    if (!parts_.cfg->SaveSettings(currentSettings()))
        qCWarning(lcUi, "%s", parts_.cfg->lastError().c_str());
}

void TFrm_Main::CreateUdpService()
{
    TUdpSvr* udp = parts_.udp;
    if (udp) {
        connect(udp, &TUdpSvr::OnRawReceived, this, &TFrm_Main::UdpRawReceived);
        connect(udp, &TUdpSvr::OnRawSent, this, &TFrm_Main::UdpRawSent);
        connect(udp, &TUdpSvr::OnDeviceFound, this, &TFrm_Main::UdpDeviceFound);
        connect(udp, &TUdpSvr::OnMessage, this, &TFrm_Main::UdpMessage);
        connect(udp, &TUdpSvr::OnParams, this, &TFrm_Main::UdpReadReply);
        connect(udp, &TUdpSvr::OnCloudParams, this, &TFrm_Main::UdpReadCloud);
        connect(udp, &TUdpSvr::OnVerdict, this, &TFrm_Main::UdpVerdict);
        connect(udp, &TUdpSvr::OnRequestDone, this, &TFrm_Main::UdpRequestDone);
        connect(udp, &TUdpSvr::OnUnasked, this, &TFrm_Main::UdpUnasked);
        // A second receiver of OnRawSent beside UdpRawSent. With this window as its context
        // object, the disconnect in FormClose removes the lambda too.
        connect(udp, &TUdpSvr::OnRawSent, this, [this](const Bytes& bytes) { loginRetry_.datagramSent(bytes); });
    }
    if (SerialExchange* serial = parts_.serial) {
        connect(serial, &SerialExchange::logLine, this, &TFrm_Main::serialLogLine);
        connect(serial, &SerialExchange::logsCleared, logs_, &LogPane::clearBoth);
        connect(serial, &SerialExchange::xbParams, this,
                [this](const TBaseParam& base, const TarrComParam& ports) {
                    UdpParams(base, ports, true, KindXB);
                });
        connect(serial, &SerialExchange::xaReply, this, &TFrm_Main::ShowXaReply);
    }
}

void TFrm_Main::closeEvent(QCloseEvent* event)
{
    if (!closed_)
        FormClose();
    event->accept();
}

// Signals are cut before Deactivate, so nothing the service emits while it stops reaches the
// window. closed_ is set first and keeps closeEvent and the destructor from running this twice.
void TFrm_Main::FormClose()
{
    closed_ = true;
    if (parts_.udp) {
        parts_.udp->disconnect(this);
        parts_.udp->Deactivate();
    }
    SaveSettings();
}

// Runs at start and again from switchLanguage, so each text is set whole: the title is rebuilt
// from its parts, and the demo mark is not added twice.
void TFrm_Main::ApplyMainTexts()
{
    setWindowTitle(langText("lang_Main_Title") + " V" + QString::fromStdString(GetVersionText()) +
                   (parts_.demo ? ownText(OwnText::DemoTitleMark) : QString()));
    // What a task bar shows for the minimised program.
    setWindowIconText(langText("lang_Main_AppTitle"));
    devModel_->setCaptions({langText("lang_Lv_DevIP"), langText("lang_Lv_DevName"),
                            langText("lang_Lv_MAC"), langText("lang_Lv_Version")});
    ApplyCaptions(this, MainCaptionTexts());
    // The device menu is not a child of the window's widgets.
    ApplyCaptions(pmNetDev_, MainCaptionTexts());
    for (const char* name : {"rzchckbx_ConnSendId", "rzchckbx_DataWithId"})
        if (QObject* box = findChild<QObject*>(name))
            box->setProperty("wordWrap", true);
    ApplyItems(this, MainItemTexts());
    ApplyHints(this, MainHintTexts());
    ApplyAccessibleNames(this, MainNameTexts());
    devList_->setAccessibleName(ownText(OwnText::DeviceListName));
    srchTabs_->tabBar()->setAccessibleName(ownText(OwnText::ChannelTabsName));
}

// Called after construction, because the three windows have this one as parent; until then the
// code has to do without them, hence the null checks elsewhere. Call it once: a second call would
// connect the signals again and run their slots twice.
void TFrm_Main::attachWindows(TFrm_About* about, TFrm_Pswd* pswd, Tfrm_Upgrade* upgrade)
{
    about_ = about;
    pswd_ = pswd;
    upgrade_ = upgrade;
    connect(this, &TFrm_Main::loginRejected, this, &TFrm_Main::showPswd);
    if (pswd_) {
        connect(pswd_, &QDialog::accepted, this, &TFrm_Main::readAgainWithNewLogin);
        connect(pswd_, &QDialog::rejected, this, [this] { loginRetry_.dropRetry(); });
    }
}

// The second half of a refused read: loginRejected opens the login window, accepting it comes
// here, and rejecting it drops the retry. Without a waiting module, or when that module has left
// the list, nothing is read.
void TFrm_Main::readAgainWithNewLogin()
{
    const std::optional<RowTarget> module = loginRetry_.takeRetry();
    if (module && devList_->selectModule(module->compactMac, module->ipIndex))
        lv_DevClick();
}

void TFrm_Main::showPswd()
{
    if (pswd_)
        pswd_->showModal();
}

// IsChinese has to change before any applyTexts, since the texts are looked up in the current
// language. Windows that are already built are updated in place.
void TFrm_Main::switchLanguage(bool chinese)
{
    mniCn_->setChecked(chinese);
    mniEn_->setChecked(!chinese);
    if (LangList)
        LangList->IsChinese = chinese;
    ApplyMainTexts();
    for (ResetQuestion* question : findChildren<ResetQuestion*>())
        question->applyTexts();
    if (about_)
        about_->applyTexts();
    if (pswd_)
        pswd_->applyTexts();
    if (upgrade_)
        upgrade_->applyTexts();
    // The new language stays in use when it cannot be stored now; currentSettings takes it from
    // LangList again at close.
    if (parts_.cfg && !parts_.cfg->SaveLanguage(chinese))
        LogOp(ownText(OwnText::SettingsNotSaved) + QString::fromStdString(parts_.cfg->lastError()),
              logcolour::Red);
}

// -1 runs the arrangement made at start, PageNone narrows the window to the search side, and the
// XA, XB and XC codes widen it for the parameter pane. Other codes change nothing.
void TFrm_Main::ShowParamPage(int page)
{
    switch (page) {
    case -1:
        Arrange();
        break;
    case PageNone:
        // Shares the width evenly among the tabs, less a small margin each: 300 pixels and two
        // tabs give 300 / 2 - 4 = 146.
        srchTabs_->fixedTabBar()->setTabWidth(srchTabs_->width() / srchTabs_->count() - 4);
        logs_->fixedTabBar()->setTabWidth(logs_->width() / logs_->count() - 3);
        paramPane_->hide();
        setFixedWidth(2 * srchTabs_->x() + srchTabs_->width() + 6);
        // EnableDeviceMenu sets all of deviceItems_ at once, so exceptions for single entries must
        // come after it.
        EnableDeviceMenu(false);
        findChild<QAction*>("mni_FirmwareUp")->setEnabled(true);
        shownPage_ = page;
        break;
    case PageXA:
    case PageXB:
    case PageXC: {
        paramPane_->show();
        setFixedWidth(2 * paramPane_->width() - 8);
        for (int i = 0; i < paramPane_->count(); ++i)
            paramPane_->setTabVisible(i, true);
        // Page codes are one higher than tab indexes: code 2 shows tab 1.
        paramPane_->setCurrentIndex(page - 1);
        for (int i = 0; i < paramPane_->count(); ++i)
            paramPane_->setTabVisible(i, false);
        // Hiding the current tab moves the tab bar on to another one: choose the page again.
        paramPane_->setCurrentIndex(page - 1);
        // Hiding a tab also hides its page, and choosing the page that is still current (the
        // last one, when no tab was left to move on to) does not show it again.
        paramPane_->currentWidget()->show();
        paramPane_->tabBar()->hide();
        EnableDeviceMenu(true);
        if (page == PageXA) {
            // The results of findChild are used unchecked, so these actions must exist under this
            // window with exactly these names.
            for (const char* name : {"mni_OpenWeb", "mni_Restart", "mni_FirmwareUp"})
                findChild<QAction*>(name)->setEnabled(false);
        } else {
            findChild<QAction*>("mni_FirmwareUp")->setEnabled(true);
        }
        shownPage_ = page;
        break;
    }
    default:
        break;
    }
}

void TFrm_Main::EnableDeviceMenu(bool enabled)
{
    for (QAction* a : deviceItems_)
        a->setEnabled(enabled);
    // Copying MACs stays possible with no parameter page shown, so these two are switched on
    // whatever enabled says.
    findChild<QAction*>("mni_CopyTheMac")->setEnabled(true);
    findChild<QAction*>("mni_CopeAllMac")->setEnabled(true);
}

void TFrm_Main::Arrange()
{
    srchTabs_->setCurrentIndex(0);
    logs_->setCurrentIndex(0);
    logs_->dataStreamLog()->move(logs_->operationLog()->pos());
    // The XB base group takes the place of the XA general group, and every save button the
    // place of the XA network save button, so a page looks the same whichever is shown.
    auto moveOnto = [this](const char* name, const char* onto) {
        QWidget* w = findChild<QWidget*>(name);
        QWidget* target = findChild<QWidget*>(onto);
        if (w && target && w->parentWidget() && target->parentWidget())
            w->move(target->pos());
    };
    moveOnto("grp_BaseSave", "grp_Param");
    // Once these buttons share one spot, visibility alone decides which is seen and clicked;
    // rzpgcntrl_SrchTabClick sets it per channel.
    for (const char* name : {"btn_XBComSet", "btn_XBNetSet", "btn_ComSet"})
        moveOnto(name, "btn_XASet");
    btnComRead_->move(btnSearch_->pos());
    if (QWidget* b = findChild<QWidget*>("btn_ComSet"))
        b->hide();
    if (QWidget* b = findChild<QWidget*>("btn_XASet"))
        b->show();
    rzpgcntrl_SrchTabClick(0);
    // The model of the serial read stays as the settings chose it (XB when they chose none), so
    // an XA module can be read over the serial line.
    if (!rbXA_->isChecked() && !rbXC_->isChecked())
        rbXB_->setChecked(true);
}

// Index 0 is the network tab, any other the serial one. A negative index, which Qt uses for no
// tab, is ignored. Either choice ends with the pane hidden, so a page read over one channel does
// not stay up beside the save buttons of the other.
void TFrm_Main::rzpgcntrl_SrchTabClick(int index)
{
    if (index < 0)
        return;
    srchTabs_->setCurrentIndex(index);
    auto setShown = [this](std::initializer_list<const char*> names, bool shown) {
        for (const char* name : names)
            if (QWidget* w = findChild<QWidget*>(name))
                w->setVisible(shown);
    };
    if (index == 0) {
        setShown({ComSaveButtons[0], ComSaveButtons[1]}, false);
        setShown({NetSaveButtons[0], NetSaveButtons[1]}, true);
        LogOp(langText("lang_rztbsht_Net") + "," + langText("lang_ts_CfgFree"), logcolour::Maroon);
    } else {
        setShown({ComSaveButtons[0], ComSaveButtons[1]}, true);
        setShown({NetSaveButtons[0], NetSaveButtons[1]}, false);
        refreshComList();
        // refreshComList leaves nothing selected when the port it looks for is not offered; the
        // first port is then taken.
        if (cbbSelectCom_->currentIndex() < 0 && cbbSelectCom_->count() > 0)
            cbbSelectCom_->setCurrentIndex(0);
        LogOp(langText("lang_rztbsht_Com") + "," + langText("lang_ts_CfgGnd"), logcolour::Maroon);
    }
    ShowParamPage(PageNone);
}

QStringList TFrm_Main::offeredPorts(const QString& current) const
{
    // A path that exists but is not in the system's list (a pty, a /dev/serial/by-id link)
    // stays offered.
    QStringList ports = ComPort::GetComList();
    // The contains test also keeps a port from appearing twice when current and preferredCom_ are
    // equal. /dev/pts/3 is added if it exists, while COM3 is offered only when the system lists
    // it, because it does not start with a slash.
    for (const QString& extra : {current, preferredCom_})
        if (!extra.isEmpty() && !ports.contains(extra) && extra.startsWith('/') && QFileInfo::exists(extra))
            ports << extra;
    return ports;
}

void TFrm_Main::refreshComList()
{
    // The port remembered in the settings is kept selected.
    const QString current = cbbSelectCom_->currentIndex() >= 0 ? cbbSelectCom_->currentText()
                                                               : preferredCom_;
    // Built before clear(), which empties the combo box and with it the selection.
    const QStringList ports = offeredPorts(current);
    cbbSelectCom_->clear();
    cbbSelectCom_->addItems(ports);
    cbbSelectCom_->setCurrentIndex(ports.indexOf(current));
    // From here on selectedPort goes by the combo box, even if it is empty.
    comListRead_ = true;
}

QString TFrm_Main::selectedPort() const
{
    // Before the first refreshComList the combo box does not hold the remembered port, and
    // currentSettings would lose it at close in a session that never opened the serial tab.
    if (comListRead_)
        return cbbSelectCom_->currentText();
    // The list was never read: the remembered port, when the list would have offered it.
    return offeredPorts(preferredCom_).contains(preferredCom_) ? preferredCom_ : QString();
}

DevKind TFrm_Main::serialModel() const
{
    if (rbXB_->isChecked())
        return KindXB;
    if (rbXC_->isChecked())
        return KindXC;
    return KindXA;
}

// Entries are told apart by object name, and an unknown name does nothing, so an entry renamed
// elsewhere must be renamed here too.
void TFrm_Main::mni_MenuClick(QAction* item)
{
    const QString name = item->objectName();
    if (name == "mni_Hint") {
        SetHoverHelpOn(mniHint_->isChecked());
    } else if (name == "mni_Exit") {
        close();
    } else if (name == "mni_About") {
        if (about_)
            about_->showModal();
    } else if (name == "mni_Pswd") {
        // When the login window is already open it may belong to a refused read, whose retry must
        // survive a click on this entry.
        if (pswd_ && !pswd_->isVisible())
            loginRetry_.dropRetry();  // opened by the user, not by a refused read
        showPswd();
    } else if (name == "mni_Cn" || name == "mni_En") {
        switchLanguage(name == "mni_Cn");
    } else if (name == "mni_Up") {
        OpenUrlOrReport(QUrl(langText("lang_Menu_DownUrl")), logs_);
    } else if (name == "mni_WorkOrder") {
        OpenUrlOrReport(QUrl(QString::fromStdString(WorkOrderUrl())), logs_);
    }
}

// The last branch takes any name not listed before it, so a new button that is no network save
// needs a branch of its own.
void TFrm_Main::btn_Click(QPushButton* button)
{
    const QString name = button->objectName();
    if (name == "btn_Search") {
        logs_->clearBoth();
        devModel_->beginSearch();
        if (parts_.udp) {
            parts_.udp->Search();
            devModel_->setLocalNetworks(BindingSubnets(*parts_.udp));
        }
    } else if (name == "btn_ComRead") {
        if (!parts_.serial)
            return;
        parts_.serial->port().setPortName(selectedPort());
        parts_.serial->read(serialModel());
    } else if (name == "btn_ComSet" || name == "btn_XBComSet") {
        serialSave(name);
    } else {
        networkSave(name);
    }
}

// The four log calls pass straight to logs_. FormCreate already uses LogOp, so the constructor's
// build calls must have created the pane by then.
void TFrm_Main::LogHex(const QString& text, const QColor& colour)
{
    logs_->LogHex(text, colour);
}

void TFrm_Main::LogHexPlain(const QString& text)
{
    logs_->LogHexPlain(text);
}

void TFrm_Main::LogOp(const QString& text, const QColor& colour)
{
    logs_->LogOp(text, colour);
}

void TFrm_Main::LogOpOk(const QString& text)
{
    logs_->LogOpOk(text);
}

}  // namespace p7
