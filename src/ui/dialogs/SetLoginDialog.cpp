// SPDX-License-Identifier: GPL-3.0-or-later
#include "SetLoginDialog.h"

#include "FreshTexts.h"
#include "ParamLayout.h"
#include "StoredLogin.h"
#include "UiText.h"

#include <QEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace p7 {

namespace {

// Asks for a new user name and password for a number of modules and hands them on as GBK bytes.
// Each edit runs check(), which decides whether OK is enabled and whether a mismatch is reported.
// OK converts the texts again, emits the login and closes the dialog, which then deletes itself;
// the sending is left to whoever receives the signal.
QLineEdit* field(QWidget* parent, const char* name, QLabel* buddy, bool secret)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    // This counts characters, while the limit that matters to commands counts bytes. Four Chinese
    // characters take 8 bytes in GBK, more than the 6 a command carries, so check() has to test
    // the converted text as well.
    e->setMaxLength(layout::BaseLoginLen);
    if (secret)
        e->setEchoMode(QLineEdit::Password);
    buddy->setBuddy(e);
    return e;
}

QLabel* label(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

}  // namespace

SetLoginDialog::SetLoginDialog(int moduleCount, QWidget* parent) : QDialog(parent), count_(moduleCount)
{
    setObjectName(QStringLiteral("dlg_SetLogin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    lbl_SetLoginModules = label(this, "lbl_SetLoginModules");
    lbl_SetLoginUser = label(this, "lbl_SetLoginUser");
    edt_SetLoginUser = field(this, "edt_SetLoginUser", lbl_SetLoginUser, false);
    lbl_SetLoginPassword = label(this, "lbl_SetLoginPassword");
    edt_SetLoginPassword = field(this, "edt_SetLoginPassword", lbl_SetLoginPassword, true);
    lbl_SetLoginRepeat = label(this, "lbl_SetLoginRepeat");
    edt_SetLoginRepeat = field(this, "edt_SetLoginRepeat", lbl_SetLoginRepeat, true);
    lbl_SetLoginStatus = label(this, "lbl_SetLoginStatus");
    auto* buttons = new QDialogButtonBox(this);
    btn_SetLoginOK = buttons->addButton(QDialogButtonBox::Ok);
    btn_SetLoginCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btn_SetLoginOK->setObjectName(QStringLiteral("btn_SetLoginOK"));
    btn_SetLoginCancel->setObjectName(QStringLiteral("btn_SetLoginCancel"));

    auto* form = new QFormLayout;
    form->addRow(lbl_SetLoginUser, edt_SetLoginUser);
    form->addRow(lbl_SetLoginPassword, edt_SetLoginPassword);
    form->addRow(lbl_SetLoginRepeat, edt_SetLoginRepeat);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbl_SetLoginModules);
    layout->addLayout(form);
    layout->addWidget(lbl_SetLoginStatus);
    layout->addWidget(buttons);

    // All three fields lead to check(), since changing either password field can make or break the
    // match.
    for (QLineEdit* e : {edt_SetLoginUser, edt_SetLoginPassword, edt_SetLoginRepeat})
        connect(e, &QLineEdit::textChanged, this, &SetLoginDialog::check);
    connect(btn_SetLoginCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_SetLoginOK, &QPushButton::clicked, this, [this] {
        const auto user = toGbk(edt_SetLoginUser->text());
        const auto password = toGbk(edt_SetLoginPassword->text());
        // toGbk() gives no value for a text it cannot convert, and dereferencing that would be
        // undefined. Nothing is emitted then and the dialog stays open.
        if (!user || !password)
            return;
        // The login is emitted before accept(), which closes the dialog and so leads to its
        // deletion.
        emit loginWanted(Login{*user, *password});
        accept();
    });
    applyTexts();
    check();
}

void SetLoginDialog::check()
{
    // A login a command cannot carry (a space, more than 6 bytes) would lock the modules out.
    const auto user = toGbk(edt_SetLoginUser->text());
    const auto password = toGbk(edt_SetLoginPassword->text());
    // An empty user name is refused here explicitly; for the password, CommandsCarryLogin() alone
    // decides.
    const bool carried = user && password && !user->empty() && CommandsCarryLogin(*user) &&
                         CommandsCarryLogin(*password);
    const bool same = edt_SetLoginPassword->text() == edt_SetLoginRepeat->text();
    // No mismatch is reported while the repeat field is still empty, though OK stays disabled.
    // With password "abc", an empty repeat shows nothing, "ab" shows the message, and "abc" clears
    // it and lets OK be enabled.
    lbl_SetLoginStatus->setText(same || edt_SetLoginRepeat->text().isEmpty() ? QString()
                                                                             : freshText(FreshText::SetLoginMismatch));
    btn_SetLoginOK->setEnabled(carried && same);
}

void SetLoginDialog::applyTexts()
{
    setWindowTitle(freshText(FreshText::SetLoginTitle));
    lbl_SetLoginModules->setText(freshText(FreshText::SetLoginModules).arg(count_));
    lbl_SetLoginUser->setText(freshText(FreshText::SetLoginUser));
    lbl_SetLoginPassword->setText(freshText(FreshText::SetLoginPassword));
    lbl_SetLoginRepeat->setText(freshText(FreshText::SetLoginRepeat));
    btn_SetLoginOK->setText(langText("lang_Log_OK"));
    btn_SetLoginCancel->setText(langText("lang_Log_Cancel"));
    edt_SetLoginUser->setAccessibleName(lbl_SetLoginUser->text());
    edt_SetLoginPassword->setAccessibleName(lbl_SetLoginPassword->text());
    edt_SetLoginRepeat->setAccessibleName(lbl_SetLoginRepeat->text());
    // A mismatch message already on screen is worded again in the new language.
    check();
}

bool SetLoginDialog::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return handled;
}

}  // namespace p7
