// SPDX-License-Identifier: GPL-3.0-or-later
// The credentials dialog: the module login (user name and password) that every read, write,
// restart and reset command carries. Created once and only hidden when closed, so fields edited
// and then cancelled still hold their text at the next opening; only OK changes the login.
#pragma once

#include "Module.h"
#include "ModuleRequest.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace p7 {

class TFrm_Pswd : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Pswd(QWidget* parent = nullptr);

    // Shows the dialog modally, or brings it to the front when it is already showing.
    void showModal();
    // Caption and button texts in the current language (at creation and on a language switch).
    void applyTexts();

    // The login the fields show until the user changes it (the factory login at creation).
    void setLogin(const Login& login);
    const Login& login() const { return login_; }

    // Opened because these modules refused the login: the dialog names them, and OK keeps the
    // login for them alone unless the tick makes it every module's. Empty: the default login,
    // as opened from the menu.
    void setRejectedModules(const std::vector<Module>& modules);
    const std::vector<Module>& rejectedModules() const { return rejected_; }

signals:
    // OK: the login every command carries from now on (GBK bytes, as the commands take them).
    void loginChosen(const p7::Login& login);
    // OK for the modules that refused the login, without the tick: their own login from now on.
    void moduleLoginChosen(const std::vector<p7::Module>& modules, const p7::Login& login);

protected:
    // A language switch: the texts in the new language (applyTexts), once the children have
    // taken it (a button box puts Qt's own texts back on its standard buttons).
    bool event(QEvent* event) override;

private:
    void fitToMessage();
    void FillLoginFields();
    void btn_OKClick();
    void btn_CancelClick();

    QLabel* img3 = nullptr;
    QLabel* img1 = nullptr;
    QLabel* img2 = nullptr;
    QLineEdit* edt_UsrName = nullptr;
    QLineEdit* edt_Paswd = nullptr;
    QPushButton* btn_OK = nullptr;
    QPushButton* btn_Cancel = nullptr;
    QLabel* lbl_PswdModule = nullptr;
    QCheckBox* chk_PswdDefault = nullptr;
    std::vector<Module> rejected_;
    Login login_{FactoryLoginUser(), FactoryLoginPassword()};
};

}  // namespace p7
