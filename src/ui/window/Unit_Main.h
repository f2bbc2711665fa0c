// SPDX-License-Identifier: GPL-3.0-or-later
// TFrm_Main, the program's main window. It keeps the layout, the language and the settings, and
// wires each action to a named slot of the part that owns it; the parts act. The engine objects
// come from its creator, so tests hand it their own.
//
//   menu bar (mm1)            the main menu: File, Language and Help
//   rzpgcntrl_Srch            network tab: the device list (DeviceListView) and btn_Search
//                             serial tab (SerialTab): the port list, the model and btn_ComRead
//   rzpgcntrl_Logs (LogPane)  the operation log and the data-stream log, fed by EngineLog
//   rzpgcntrl_Param           the XA, XB and XC pages (ParamPane), built when first shown
//   SaveController            the reads shown on the pages, the page source and the five saves
//   ModuleActions             the device menu's commands and the profiles
//   pm_NetDev (DeviceMenu)    the device list's menu
#pragma once

#include "DemoFile.h"
#include "Unit_Ini.h"
#include "Unit_Public.h"

#include <QMainWindow>

#include <functional>
#include <optional>

class QAction;
class QHBoxLayout;
class QMenu;
class QSplitter;
class QPushButton;
class QStatusBar;

namespace p7 {

class BackupAction;
class DeviceFilter;
class DeviceListModel;
class DeviceListView;
class DeviceMenu;
class EngineLog;
class FixedTabWidget;
class HistoryAction;
class LogPane;
class LogSaver;
class ModuleActions;
class ModuleRegistry;
class FreshActions;
class PageEdits;
class ParamPane;
class SaveController;
class SerialExchange;
class SerialTab;
class SiteSearch;
class TFrm_About;
class TFrm_Pswd;
class Tfrm_Upgrade;
class TUdpSvr;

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

// The layout of the window at its first size (it grows from there).
namespace mainlayout {
inline constexpr int ClientWidth = 939;
inline constexpr int ClientHeight = 563;
inline constexpr QRect SearchTabs(14, 14, 413, 280);
inline constexpr QRect LogTabs(14, 300, 411, 233);
inline constexpr QRect ParamPane(440, 14, 450, 519);
// The window's width without and with the parameter pane, at its first size.
inline constexpr int NarrowWidth = 2 * SearchTabs.left() + SearchTabs.width() + 6;  // 447
inline constexpr int WideWidth = 2 * ParamPane.width() - 8;                          // 892
inline constexpr int PaneRoom = WideWidth - NarrowWidth;
}  // namespace mainlayout

class TFrm_Main : public QMainWindow {
    Q_OBJECT
public:
    // Builds the parts and runs FormCreate: text table and language file, settings, texts,
    // arrangement, PageNone, then the engine's events.
    explicit TFrm_Main(const MainParts& parts, QWidget* parent = nullptr);
    ~TFrm_Main() override;

    // The three secondary windows (About box, credentials dialog, upgrade window) are made the
    // first time they are wanted, not before the first paint: each maker makes its window as a
    // child of this one, which wires it once made. They retranslate themselves on a switch.
    struct WindowMakers {
        std::function<TFrm_About*()> about;
        std::function<TFrm_Pswd*()> pswd;
        std::function<Tfrm_Upgrade*()> upgrade;
    };
    void setWindowMakers(WindowMakers makers);
    // Each made now if it was not yet; null without a maker.
    TFrm_About* aboutWindow();
    TFrm_Pswd* pswdWindow();
    Tfrm_Upgrade* upgradeWindow();

    // The page switch: the pane and its page, the window's width and the device menu's enabling.
    void ShowParamPage(int page);

    // Idempotent: every text of the window in the current language.
    void ApplyMainTexts();
    // mni_Cn / mni_En: every window in the new language, the language saved at once.
    void switchLanguage(bool chinese);

    // The engine it was given (not a part of the window, so no findChild reaches it). The parts
    // are found with findChild (a part by its type, a control by its object name).
    TUdpSvr* udp() const { return parts_.udp; }

    const TSettings& settings() const { return settings_; }
    // The size and split as the settings file keeps them (what SaveSettings writes to [Window]).
    TWindowSettings currentWindowSettings() const;
    // The settings as the window holds them now (what SaveSettings writes).
    TSettings currentSettings() const;

public slots:
    // The main menu.
    void mni_PswdClick();
    void mni_ExitClick();
    void mni_CnClick();
    void mni_EnClick();
    void mni_AboutClick();
    void mni_HintClick();
    void mni_UpClick();
    void mni_WorkOrderClick();

    // The network tab.
    void rzpgcntrl_SrchTabClick(int index);
    void btn_SearchClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The language switch: the window's own texts (ApplyMainTexts).
    void changeEvent(QEvent* event) override;

private:
    // MainWindowBuild.cpp: the parts at the places and sizes of the layout, and their wiring.
    void buildMenus();
    void buildSearchTabs(QWidget* bg);
    void buildParamPane(QWidget* bg);
    void buildDeviceMenu();
    void buildStatusBar();
    void buildLayout(QWidget* bg);
    // MainWindowSize.cpp. The pane shown or hidden: the window widens or narrows by the pane's room unless maximised.
    void showPane(bool shown);
    // The window's width without the pane, at its normal (not maximised) size.
    int narrowWidth() const;
    void restoreWindowSettings();

    void FormCreate();
    void FormClose();
    void LoadSettings();
    void SaveSettings();
    // The engine's events to the parts that show them.
    void connectEngine();
    // The one-time arrangement at creation: first tabs chosen, the logs on one place, the
    // network channel.
    void Arrange();

    // A page the pane has just built: texts, save buttons connected and shown for the channel.
    void pageBuilt(QWidget* page);
    void showSaveButtons(QWidget* page);
    void showPswd();

    MainParts parts_;
    TSettings settings_;
    TWindowSettings windowSettings_;
    bool closed_ = false;
    bool serialChannel_ = false;  // the serial tab was chosen last
    bool paneShown_ = true;       // as the layout has it, until PageNone
    std::optional<bool> textsChinese_;  // the language ApplyMainTexts applied last
    QSize normalSize_;            // the size before a maximise, pane excluded from the width

    // The parts, owned through Qt's parent chain.
    QSplitter* split_ = nullptr;
    QHBoxLayout* rows_ = nullptr;
    FixedTabWidget* srchTabs_ = nullptr;
    DeviceListModel* devModel_ = nullptr;
    DeviceListView* devList_ = nullptr;
    QPushButton* btnSearch_ = nullptr;
    SerialTab* serialTab_ = nullptr;
    LogPane* logs_ = nullptr;
    EngineLog* engineLog_ = nullptr;
    ParamPane* paramPane_ = nullptr;
    SaveController* saves_ = nullptr;
    ModuleActions* actions_ = nullptr;
    FreshActions* fresh_ = nullptr;
    ModuleRegistry* registry_ = nullptr;  // what is known of each module
    DeviceMenu* pmNetDev_ = nullptr;
    DeviceFilter* devFilter_ = nullptr;
    PageEdits* edits_ = nullptr;
    LogSaver* logSaver_ = nullptr;
    HistoryAction* history_ = nullptr;  // File > Change history
    BackupAction* backup_ = nullptr;    // File > Back up modules…
    QPushButton* btnSearchRange_ = nullptr;
    SiteSearch* siteSearch_ = nullptr;  // btn_SearchRange, and the ticked sites of btn_Search

    // The main menu's items whose state the window sets.
    QAction* mniCn_ = nullptr;
    QAction* mniEn_ = nullptr;
    QAction* mniAbout_ = nullptr;
    QAction* mniHint_ = nullptr;
    QAction* mniUp_ = nullptr;
    QAction* mniWorkOrder_ = nullptr;
    QAction* mniExportConfig_ = nullptr;
    QAction* mniApplyProfile_ = nullptr;
    QAction* mniSaveLog_ = nullptr;

    // The secondary windows once made (children of this window), and their makers.
    WindowMakers makers_;
    TFrm_About* about_ = nullptr;
    TFrm_Pswd* pswd_ = nullptr;
    Tfrm_Upgrade* upgrade_ = nullptr;
};

}  // namespace p7
