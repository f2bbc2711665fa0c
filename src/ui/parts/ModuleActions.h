// SPDX-License-Identifier: GPL-3.0-or-later
// What the window does to modules beyond reading and saving a page: the device menu's commands
// (web page, restart, factory reset, firmware upgrade, copy MACs, apply profile) for the selected
// row or rows, and File's profile export. Each command runs on the operations library (one module
// is a batch of one, as in p7ctl); several modules show their outcomes in a results window whose
// Retry runs the command again on the modules that failed.
#pragma once

#include "DemoFile.h"
#include "Module.h"
#include "ModuleRequest.h"
#include "UpgradeFindAgain.h"  // the restart and search waits after an upgrade

#include <QObject>
#include <QSet>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace p7 {

class BatchResultsWindow;
struct ImageLoad;
struct ResultsCommand;
class BatchSource;
class DeviceListView;
class DeviceMenu;
class LogPane;
class ModuleBatch;
class ModuleRegistry;
class PageEdits;
class ParamPane;
class SaveController;
class Tfrm_Upgrade;
class UpgradeQueue;
class TUdpSvr;
namespace profile {
struct Profile;
}

class ModuleActions : public QObject {
    Q_OBJECT
public:
    struct Parts {
        TUdpSvr* udp = nullptr;  // may be null
        DeviceListView* devices = nullptr;
        DeviceMenu* menu = nullptr;
        LogPane* logs = nullptr;
        SaveController* saves = nullptr;
        ParamPane* pane = nullptr;
        QWidget* window = nullptr;  // the parent of the dialogs and results windows
        std::optional<DemoInfo> demo;
        PageEdits* edits = nullptr;  // may be null: reads then never wait for a question
        ModuleRegistry* registry = nullptr;  // may be null: then no record follows an upgrade
    };
    ModuleActions(const Parts& parts, QObject* parent = nullptr);

    // The upgrade window, made when first wanted: window() makes it and hands it to
    // setUpgradeWindow. Its single upgrades are followed as the queue's are: the record, then a search.
    void setUpgradeWindowMaker(std::function<Tfrm_Upgrade*()> window) { upgradeWindow_ = std::move(window); }
    void setUpgradeWindow(Tfrm_Upgrade* upgrade);
    // The page code shown now: the device menu's enabling for one module follows it.
    void setShownPage(int page) { shownPage_ = page; }
    // The language changed: the texts of the open dialogs of these commands.
    void applyTexts();
    // Asks for the login of modules that refused it before a results window's retry goes.
    void setLoginAsker(std::function<void(const std::vector<Module>&, std::function<void()>)> asker)
    {
        loginAsker_ = std::move(asker);
    }

public slots:
    // The device menu at the row (right click, the Menu key, Shift+F10).
    void pm_NetDevPopup(const QPoint& globalPos);
    void mniReadTheParamClick();
    void mni_OpenWebClick();
    void mni_RestartClick();
    void mni_FirmwareUpClick();
    void mni_ResetClick();
    void mni_CopyTheMacClick();
    void mni_CopeAllMacClick();
    // File > Export configuration: the page's module to a profile file.
    void mni_ExportConfigClick();
    // Apply profile (File and device menu): a profile file to the selected modules.
    void mni_ApplyProfileClick();

signals:
    // The pane is to show this page code.
    void pageWanted(int page);
    // The module refused the login of a command on one module: the credentials dialog opens,
    // naming it.
    void loginRejected(const p7::Module& module);
    // mniReadTheParam: the search runs again.
    void searchWanted();

protected:
    // A language switch reaching the window: the texts in the new language (applyTexts).
    bool event(QEvent* event) override;

private:
    // The selected row's module; without one the pane hides.
    std::optional<Module> selectedOrHide();
    // Several rows selected: their modules, else empty.
    std::vector<Module> severalSelected() const;
    QStringList namesOf(const std::vector<Module>& targets) const;
    // A results window for the command; a retry's opens beside the window it retries.
    BatchResultsWindow* showResults(BatchSource& source, const std::vector<Module>& targets,
                                    const ResultsCommand& command, const BatchResultsWindow* retried);
    // A command on one module (its log lines, as a save's) or on several (a results window).
    void runCommand(const std::vector<Module>& targets, std::uint8_t code,
                    const BatchResultsWindow* retried = nullptr);
    void upgradeSeveral(const std::vector<Module>& targets);
    // The image read and shown in the question before anything is sent.
    void askUpgrade(const std::vector<Module>& targets, const QString& imageFile);
    void upgradeOn(const std::vector<Module>& targets, const ImageLoad& image, const BatchResultsWindow* retried);
    // The modules are searched again after an upgrade, so their rows carry their new version and
    // the queue's history lines the version reached.
    void searchAfterUpgrade(UpgradeQueue* queue);
    // What the module runs now, as its record says (the row's version without one).
    int versionNow(const Module& module) const;
    QString pageWebPort() const;
    void applyProfileFile(const QString& path, const std::vector<Module>& targets);
    void applyProfile(const profile::Profile& profile, const std::vector<Module>& targets, const QString& fileName,
                      const BatchResultsWindow* retried = nullptr);

    // A module found again after its upgrade: the operation log says the version it runs now.
    void foundAfterUpgrade(const Module& module);

    Parts parts_;
    Tfrm_Upgrade* upgrade_ = nullptr;
    std::function<Tfrm_Upgrade*()> upgradeWindow_;
    Tfrm_Upgrade* upgradeWindow();
    QSet<quint64> upgraded_;  // MACs upgraded and not found again yet
    int shownPage_ = -1;
    std::function<void(const std::vector<Module>&, std::function<void()>)> loginAsker_;
};

}  // namespace p7
