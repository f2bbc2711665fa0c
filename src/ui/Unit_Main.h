// SPDX-License-Identifier: GPL-3.0-or-later
// TFrm_Main, the program's main window: the search tabs with the device list and the serial
// controls, the two logs, the parameter pane with its three pages, the main menu and the device
// menu. It shows what the engine reports and hands the engine what the user chose; the engine
// objects come from its creator, so tests hand it their own.
#pragma once

#include "CommandRules.h"
#include "DemoFile.h"
#include "LogPane.h"
#include "ModuleLogin.h"
#include "ModuleRequest.h"
#include "ParamBlocks.h"
#include "Unit_Ini.h"
#include "Unit_Public.h"

#include <QMainWindow>

#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;

namespace p7 {

class DeviceListModel;
class DeviceListView;
class FixedTabWidget;
class SerialExchange;
class TFrm_About;
class TFrm_Pswd;
class Tfrm_Upgrade;
class TUdpSvr;
class XaPage;
class XbPage;
class XcPage;
struct SerialLogLine;
struct XaPageValues;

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
    // Builds the controls and runs FormCreate: text table and language file, settings, texts,
    // arrangement, PageNone, then the UDP service's events.
    explicit TFrm_Main(const MainParts& parts, QWidget* parent = nullptr);
    ~TFrm_Main() override;

    // The page switch and the device menu's enabling.
    void ShowParamPage(int page);
    void EnableDeviceMenu(bool enabled);
    int shownPage() const { return shownPage_; }

    // The four log writers.
    void LogHex(const QString& text, const QColor& colour);
    void LogHexPlain(const QString& text);
    void LogOp(const QString& text, const QColor& colour);
    void LogOpOk(const QString& text);

    // The three secondary windows, created after this one (About box, credentials dialog,
    // upgrade window); the menus open them, the language switch and the settings reach them.
    void attachWindows(TFrm_About* about, TFrm_Pswd* pswd, Tfrm_Upgrade* upgrade);

    // Idempotent: every text of the window in the current language.
    void ApplyMainTexts();
    // mni_Cn / mni_En: every window in the new language, the language saved at once.
    void switchLanguage(bool chinese);

    LogPane* logs() const { return logs_; }
    XaPage* xaPage() const { return xaPage_; }
    XbPage* xbPage() const { return xbPage_; }
    XcPage* xcPage() const { return xcPage_; }
    // Whose parameters the shown page holds.
    const PageSource& pageSource() const { return source_; }
    // The read whose reply may fill the page (0: none awaited).
    RequestId pendingRead() const { return pendingRead_; }
    DeviceListView* deviceList() const { return devList_; }
    QMenu* deviceMenu() const { return pmNetDev_; }
    const TSettings& settings() const { return settings_; }

    // The settings as the window holds them now (what SaveSettings writes).
    TSettings currentSettings() const;

signals:
    // The module refused the login: the credentials dialog opens (as mni_Pswd does).
    void loginRejected();

public slots:
    // Handlers of the UDP service's events.
    void UdpRawSent(const p7::Bytes& bytes, const QString& peerIP, const QString& localIP,
                    quint16 peerPort, quint16 localPort);
    void UdpRawReceived(const p7::Bytes& bytes, const QString& peerIP, const QString& localIP,
                        quint16 peerPort, quint16 localPort);
    void UdpDeviceFound(const QString& ip, const std::string& name, const QString& mac,
                        const QString& version, int devKind, int ipIndex);
    void UdpMessage(int code, const QString& text);
    // A serial read's parameters.
    void UdpParams(const p7::TBaseParam& base, const p7::TarrComParam& ports, bool fromSerial,
                   int devKind);
    // The answers to this window's requests, and those no request awaits.
    void UdpReadReply(p7::RequestId id, const p7::ModuleTarget& target, const p7::ParamReply& reply);
    void UdpReadCloud(p7::RequestId id, const p7::ModuleTarget& target, const p7::ParamReply& reply);
    void UdpVerdict(p7::RequestId id, const p7::ModuleTarget& target, const p7::Verdict& verdict);
    void UdpRequestDone(const p7::RequestResult& result);
    void UdpUnasked(const p7::Bytes& bytes, const QString& peerIP, quint16 peerPort, int code);
    // An XA (or serial XC) body read over the serial line.
    void ShowXaReply(const p7::XaPageValues& body);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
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
    void Arrange();

    void mni_MenuClick(QAction* item);
    void mni_LvRightMmClick(QAction* item);
    // The reset command, after the question was answered with OK.
    void sendFactoryReset(const RowTarget& row);
    void showPswd();
    // OK of the credentials dialog after a refused read: that module is read again.
    void readAgainWithNewLogin();
    QString pageWebPort() const;
    void btn_Click(QPushButton* button);
    void networkSave(const QString& button);
    void serialSave(const QString& button);
    std::optional<WriteBlocks> buildXbBlocks();
    std::optional<WriteBlocks> buildXcBlocks();
    void fieldDoesNotConvert(const QString& caption);
    void rzpgcntrl_SrchTabClick(int index);
    void lv_DevClick();
    void pm_NetDevPopup(const QPoint& globalPos);
    void refreshComList();
    QStringList offeredPorts(const QString& current) const;
    // The port of cbb_SelectCom, also before its list was first read.
    QString selectedPort() const;
    void serialLogLine(const p7::SerialLogLine& line);
    void showPortInUseBox(const QString& text);
    void logDatagram(const Bytes& bytes, const QString& peerIP, const QString& localIP,
                     quint16 peerPort, quint16 localPort, bool sent);
    DevKind serialModel() const;

    MainParts parts_;
    TSettings settings_;
    int shownPage_ = -1;
    bool closed_ = false;
    QString preferredCom_;
    bool comListRead_ = false;

    QWidget* bg_ = nullptr;
    FixedTabWidget* srchTabs_ = nullptr;
    QWidget* netTab_ = nullptr;
    QWidget* comTab_ = nullptr;
    DeviceListModel* devModel_ = nullptr;
    DeviceListView* devList_ = nullptr;
    QPushButton* btnSearch_ = nullptr;
    QPushButton* btnComRead_ = nullptr;
    QLabel* lblSelectCom_ = nullptr;
    QComboBox* cbbSelectCom_ = nullptr;
    QRadioButton* rbXA_ = nullptr;
    QRadioButton* rbXB_ = nullptr;
    QRadioButton* rbXC_ = nullptr;
    QLabel* lblXNum_ = nullptr;
    LogPane* logs_ = nullptr;
    QTabWidget* paramPane_ = nullptr;
    XaPage* xaPage_ = nullptr;
    XbPage* xbPage_ = nullptr;
    XcPage* xcPage_ = nullptr;
    PageSource source_;
    LoginRetry loginRetry_;
    RequestId pendingRead_ = 0;  // the read whose reply may fill the page
    RequestId pendingSave_ = 0;  // the write sequence still being sent
    TFrm_About* about_ = nullptr;
    TFrm_Pswd* pswd_ = nullptr;
    Tfrm_Upgrade* upgrade_ = nullptr;
    QStatusBar* stat1_ = nullptr;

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

    QMenu* pmNetDev_ = nullptr;
    std::vector<QAction*> deviceItems_;  // in menu order, separators included
};

}  // namespace p7
