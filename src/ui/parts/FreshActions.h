// SPDX-License-Identifier: GPL-3.0-or-later
// What the window does for modules fresh from the factory: the device menu's "Select the modules
// sharing this address", "Assign addresses…" and "Set login…", the marks of rows still on the
// factory login (after a read), a word when a command goes to a MAC that several modules answer
// under, and the logins kept per module: the credentials dialog opened by a module's refusal
// keeps the login for that module (by MAC, protected in P7Logins.ini), and the UDP service asks
// each module with its own.
#pragma once

#include "AddressAssignment.h"
#include "DemoFile.h"
#include "Module.h"
#include "ModuleLogins.h"
#include "ModuleRequest.h"
#include "WindowTexts.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace p7 {

class BatchResultsWindow;
class BatchSource;
class DeviceListView;
class DeviceMenu;
class LogPane;
class NeighbourProbe;
class ModuleRegistry;
class TFrm_Pswd;
class TUdpSvr;

class FreshActions : public QObject {
    Q_OBJECT
public:
    struct Parts {
        TUdpSvr* udp = nullptr;  // may be null
        DeviceListView* devices = nullptr;
        DeviceMenu* menu = nullptr;
        LogPane* logs = nullptr;
        QWidget* window = nullptr;  // the parent of the dialogs and results windows
        ModuleRegistry* registry = nullptr;  // the records of the modules and their kept logins
        std::optional<DemoInfo> demo;
    };
    FreshActions(const Parts& parts, QObject* parent = nullptr);

    // The credentials dialog is made when first wanted: window() makes it (and hands it to
    // setPswd), so a refused login brings it up whether or not it was opened before.
    void setPswdWindow(std::function<TFrm_Pswd*()> window) { pswdWindow_ = std::move(window); }
    void setPswd(TFrm_Pswd* pswd);
    // How the addresses are asked on the LAN (tests hand in their own; null: none asked).
    void setProbeFactory(std::function<NeighbourProbe*(QObject* parent)> factory) { probeFactory_ = std::move(factory); }
    void setAssignTiming(const AddressAssignment::Timing& timing) { timing_ = timing; }
    TModuleLogins& logins();
    // The device menu's items in the current language.
    void applyTexts();
    // The count line's addition after a search: how many addresses several modules share.
    QString countNote() const;
    // Asks once for the login of modules that refused it, then go() (a results window's retry).
    void askLoginFor(const std::vector<Module>& rejected, std::function<void()> go);

public slots:
    void mni_SelectSharingClick();
    void mni_AssignAddressesClick();
    void mni_SetLoginClick();
    // A command on one module was refused its login: the credentials dialog names it.
    void moduleRefusedLogin(const p7::Module& module);
    // The credentials dialog opened from the menu: the default login.
    void pswdFromMenu();
    // A search begins: commands to a MAC under several modules are told once more.
    void searchStarted() { warnedMacs_.clear(); }

protected:
    // A language switch reaching the window: the texts in the new language (applyTexts).
    bool event(QEvent* event) override;

private:
    void enableItems();
    // The modules a command acts on: the selected rows (each MAC once); one row that shares its
    // address stands for every module sharing it.
    std::vector<Module> chosenModules() const;
    // A retry's results open beside the window it retries.
    void assign(const AddressPlan& plan, const BatchResultsWindow* retried = nullptr);
    void setLogin(const std::vector<Module>& modules, const Login& login, const BatchResultsWindow* retried = nullptr);
    BatchResultsWindow* showResults(BatchSource& source, const std::vector<Module>& targets, WindowText what,
                                    const BatchResultsWindow* retried);
    void keepLogin(const std::vector<Module>& modules, const std::optional<Login>& login);
    // The list's factory-login mark follows the module's record.
    void recordChanged(const Module& module);
    void requestDone(const RequestResult& result);

    Parts parts_;
    QPointer<TFrm_Pswd> pswd_;
    std::function<TFrm_Pswd*()> pswdWindow_;
    std::function<NeighbourProbe*(QObject*)> probeFactory_;
    AddressAssignment::Timing timing_;
    std::function<void()> pendingRetry_;  // a results window's retry, once the login is given
    QSet<quint64> warnedMacs_;
};

}  // namespace p7
