// SPDX-License-Identifier: GPL-3.0-or-later
// TFrm_Main, the program's main window. It assembles its parts and connects each action to a
// named slot of the part that owns it; the parts act. The engine objects come from its creator,
// so tests hand it their own.
//
//   menu bar (mm1)           the main menu: its items are slots of the window
//   rzpgcntrl_Srch           network tab: the device list and btn_Search
//                            serial tab (SerialTab): the port list, the model and btn_ComRead
//   rzpgcntrl_Logs (LogPane) the operation log and the data-stream log
//   rzpgcntrl_Param          the XA, XB and XC pages (ParamPane), built when first shown
//   SaveController           the reads shown on the pages, the page source and the five saves
//   pm_NetDev (DeviceMenu)   the device list's menu: its items are slots of the window
#pragma once

#include "CommandRules.h"
#include "DemoFile.h"
#include "ModuleLogin.h"
#include "ModuleRequest.h"
#include "PageCode.h"
#include "Unit_Ini.h"
#include "Unit_Public.h"

#include <QMainWindow>

#include <optional>
#include <vector>

class QAction;
class QMenu;
class QPushButton;
class QStatusBar;

namespace p7 {

class BatchResultsWindow;
class BatchSource;
class DeviceListModel;
class DeviceListView;
class DeviceMenu;
class FixedTabWidget;
class LogPane;
class ParamPane;
class SaveController;
class SerialExchange;
class SerialTab;
class TFrm_About;
class TFrm_Pswd;
class Tfrm_Upgrade;
class TUdpSvr;
struct SerialLogLine;
namespace profile {
struct Profile;
}

// What the window works with; none of it is owned by the window.
struct MainParts {
    TUdpSvr* udp = nullptr;
    SerialExchange* serial = nullptr;
    TCfgFile* cfg = nullptr;
    TConfigDirs dirs;  // Files: the language file and the About picture
    // Set when the engine objects work against a demo's simulated modules: the window says so,
    // offers the demo's serial port and its firmware image.
    std::optional<DemoInfo> demo;
};

// The fixed layout of the window.
namespace mainlayout {
inline constexpr int ClientWidth = 939;
inline constexpr int ClientHeight = 563;
inline constexpr QRect SearchTabs(14, 14, 413, 280);
inline constexpr QRect LogTabs(14, 300, 411, 233);
inline constexpr QRect ParamPane(440, 14, 450, 519);
}  // namespace mainlayout

class TFrm_Main : public QMainWindow {
    Q_OBJECT
public:
    // Builds the parts and runs FormCreate: text table and language file, settings, texts,
    // arrangement, PageNone, then the UDP service's events.
    explicit TFrm_Main(const MainParts& parts, QWidget* parent = nullptr);
    ~TFrm_Main() override;

    // The three secondary windows, created after this one (About box, credentials dialog,
    // upgrade window); the menus open them, the language switch and the settings reach them.
    void attachWindows(TFrm_About* about, TFrm_Pswd* pswd, Tfrm_Upgrade* upgrade);

    // The page switch: the pane and its page, the window's width and the device menu's enabling.
    void ShowParamPage(int page);
    int shownPage() const { return shownPage_; }

    // Idempotent: every text of the window in the current language.
    void ApplyMainTexts();
    // mni_Cn / mni_En: every window in the new language, the language saved at once.
    void switchLanguage(bool chinese);

    // The parts.
    DeviceListView* deviceList() const { return devList_; }
    SerialTab* serialTab() const { return serialTab_; }
    LogPane* logs() const { return logs_; }
    ParamPane* paramPane() const { return paramPane_; }
    SaveController* saves() const { return saves_; }
    DeviceMenu* deviceMenu() const { return pmNetDev_; }

    const TSettings& settings() const { return settings_; }
    // The settings as the window holds them now (what SaveSettings writes).
    TSettings currentSettings() const;

signals:
    // The module refused the login: the credentials dialog opens (as mni_Pswd does).
    void loginRejected();

public slots:
    // The UDP service's events that the logs and the device list show (MainUdpHandlers.cpp);
    // its parameter events go to the SaveController.
    void UdpRawSent(const p7::Bytes& bytes, const QString& peerIP, const QString& localIP,
                    quint16 peerPort, quint16 localPort);
    void UdpRawReceived(const p7::Bytes& bytes, const QString& peerIP, const QString& localIP,
                        quint16 peerPort, quint16 localPort);
    void UdpDeviceFound(const QString& ip, const std::string& name, const QString& mac,
                        const QString& version, int devKind, int ipIndex);
    void UdpMessage(int code, const QString& text);

    // The main menu.
    void mni_PswdClick();
    void mni_ExitClick();
    void mni_CnClick();
    void mni_EnClick();
    void mni_AboutClick();
    void mni_HintClick();
    void mni_UpClick();
    void mni_WorkOrderClick();
    // Profiles (MainProfiles.cpp): the page's module to a file, a file to the selected modules.
    void mni_ExportConfigClick();
    void mni_ApplyProfileClick();

    // The network tab.
    void rzpgcntrl_SrchTabClick(int index);
    void btn_SearchClick();
    void lv_DevClick();
    void pm_NetDevPopup(const QPoint& globalPos);

    // The device menu (MainDeviceMenu.cpp).
    void mniReadTheParamClick();
    void mni_OpenWebClick();
    void mni_RestartClick();
    void mni_FirmwareUpClick();
    void mni_ResetClick();
    void mni_CopyTheMacClick();
    void mni_CopeAllMacClick();

    // The module's verdicts on this window's commands, and answers no command awaits: lines in
    // the operation log (MainUdpHandlers.cpp).
    void UdpVerdict(p7::RequestId id, const p7::ModuleTarget& target, const p7::Verdict& verdict);
    void UdpUnasked(const p7::Bytes& bytes, const QString& peerIP, quint16 peerPort, int code);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // MainWindowBuild.cpp: the parts at the places and sizes of the layout.
    void buildMenus();
    void buildSearchTabs(QWidget* bg);
    void buildParamPane(QWidget* bg);
    void buildDeviceMenu();
    void buildStatusBar();

    void FormCreate();
    void FormClose();
    void LoadSettings();
    void SaveSettings();
    void CreateUdpService();
    // The one-time arrangement at creation: first tabs chosen, the logs on one place, the
    // network channel.
    void Arrange();

    // A page the pane has just built: texts, save buttons connected and shown for the channel.
    void pageBuilt(QWidget* page);
    void showSaveButtons(QWidget* page);
    // The reset command, after the question was answered with OK.
    void sendFactoryReset(const RowTarget& row);

    // Several rows selected (MainManyModules.cpp): the rows, else empty; the menu's commands for
    // all of them, each with a results window.
    std::vector<DeviceRow> severalSelected() const;
    QStringList namesOf(const std::vector<ModuleTarget>& targets) const;
    BatchResultsWindow* showResults(BatchSource& source, const std::vector<ModuleTarget>& targets);
    void runCommandOn(const std::vector<ModuleTarget>& targets, std::uint8_t code);
    void restartSeveral(const std::vector<DeviceRow>& rows);
    void resetSeveral(const std::vector<DeviceRow>& rows);
    void copySeveralMacs(const std::vector<DeviceRow>& rows);
    void upgradeSeveral(const std::vector<DeviceRow>& rows);
    void upgradeOn(const std::vector<ModuleTarget>& targets, const QString& imageFile);
    void showPswd();
    // OK of the credentials dialog after a refused read: that module is read again.
    void readAgainWithNewLogin();
    QString pageWebPort() const;
    // The selected row; without one the pane hides (the device menu's commands on a module).
    std::optional<RowTarget> selectedRowOrHide();
    void logDatagram(const Bytes& bytes, const QString& peerIP, const QString& localIP,
                     quint16 peerPort, quint16 localPort, bool sent);
    void serialLogLine(const p7::SerialLogLine& line);
    void showPortInUseBox(const QString& text);
    // MainProfiles.cpp.
    void applyProfileTexts();
    void applyProfileFile(const QString& path, const std::vector<RowTarget>& rows);
    void applyProfile(const profile::Profile& profile, const std::vector<ModuleTarget>& targets,
                      const QString& fileName);

    MainParts parts_;
    TSettings settings_;
    int shownPage_ = -1;
    bool closed_ = false;
    bool serialChannel_ = false;  // the serial tab was chosen last

    // The parts, owned through Qt's parent chain.
    QWidget* bg_ = nullptr;
    FixedTabWidget* srchTabs_ = nullptr;
    QWidget* netTab_ = nullptr;
    DeviceListModel* devModel_ = nullptr;
    DeviceListView* devList_ = nullptr;
    QPushButton* btnSearch_ = nullptr;
    SerialTab* serialTab_ = nullptr;
    LogPane* logs_ = nullptr;
    ParamPane* paramPane_ = nullptr;
    SaveController* saves_ = nullptr;
    DeviceMenu* pmNetDev_ = nullptr;
    LoginRetry loginRetry_;
    QStatusBar* stat1_ = nullptr;

    // The main menu.
    QMenu* mniFile_ = nullptr;
    QMenu* mniLang_ = nullptr;
    QMenu* mniHelp_ = nullptr;
    QAction* mniPswd_ = nullptr;
    QAction* mniExit_ = nullptr;
    QAction* mniCn_ = nullptr;
    QAction* mniEn_ = nullptr;
    QAction* mniAbout_ = nullptr;
    QAction* mniHint_ = nullptr;
    QAction* mniUp_ = nullptr;
    QAction* mniWorkOrder_ = nullptr;
    QAction* mniExportConfig_ = nullptr;
    QAction* mniApplyProfile_ = nullptr;

    // The secondary windows, not owned.
    TFrm_About* about_ = nullptr;
    TFrm_Pswd* pswd_ = nullptr;
    Tfrm_Upgrade* upgrade_ = nullptr;
};

}  // namespace p7
