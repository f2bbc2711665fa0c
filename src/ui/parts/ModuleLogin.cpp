// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModuleLogin.h"

#include "UiText.h"


namespace p7 {

std::optional<Login> StoredLogin(const TSettings& settings)
{
    if (!settings.LoginStored)
        return std::nullopt;
    // The settings hold UTF-8; the commands carry the GBK bytes the credentials dialog makes.
    const auto user = toGbk(QString::fromStdString(settings.UserName));
    const auto password = toGbk(QString::fromStdString(settings.Password));
    if (!user || !password)
        return std::nullopt;
    return Login{*user, *password};
}

void KeepLoginIn(TSettings& settings, const Login& login)
{
    settings.UserName = fromGbk(login.user).toStdString();
    settings.Password = fromGbk(login.password).toStdString();
}

}  // namespace p7
