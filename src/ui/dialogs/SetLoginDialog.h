// SPDX-License-Identifier: GPL-3.0-or-later
// "Set login…": a new user name and password (typed twice) for the chosen modules. OK hands the
// login on as the commands carry it (GBK); nothing is sent from here. Opens with open() and
// deletes itself when it closes.
#pragma once

#include "ModuleRequest.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace p7 {

class SetLoginDialog : public QDialog {
    Q_OBJECT
public:
    SetLoginDialog(int moduleCount, QWidget* parent = nullptr);
    void applyTexts();

signals:
    void loginWanted(const p7::Login& login);

protected:
    // A language switch: the texts in the new language (applyTexts), once the children have
    // taken it (a button box puts Qt's own texts back on its standard buttons).
    bool event(QEvent* event) override;

private:
    void check();

    int count_;
    QLabel* lbl_SetLoginModules;
    QLabel* lbl_SetLoginUser;
    QLineEdit* edt_SetLoginUser;
    QLabel* lbl_SetLoginPassword;
    QLineEdit* edt_SetLoginPassword;
    QLabel* lbl_SetLoginRepeat;
    QLineEdit* edt_SetLoginRepeat;
    QLabel* lbl_SetLoginStatus;
    QPushButton* btn_SetLoginOK;
    QPushButton* btn_SetLoginCancel;
};

}  // namespace p7
