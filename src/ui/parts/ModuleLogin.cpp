// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModuleLogin.h"

#include "UiText.h"

#include <chrono>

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

std::int64_t SteadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void LoginRetry::readSent(const RowTarget& module, std::int64_t nowMs)
{
    awaiting_ = module;
    sentMs_ = nowMs;
}

void LoginRetry::datagramSent(const Bytes& datagram)
{
    // Commands and framed writes: FF, length - 3, command code, ...
    const bool command = datagram.size() >= 3 && datagram[0] == 0xFF &&
                         datagram[1] == static_cast<std::uint8_t>(datagram.size() - 3);
    if (command && datagram[2] != CmdReadParam)
        awaiting_.reset();
}

void LoginRetry::loginRefused(std::int64_t nowMs)
{
    if (awaiting_ && nowMs - sentMs_ <= ReadAnswerMs)
        retry_ = awaiting_;
    awaiting_.reset();
}

std::optional<RowTarget> LoginRetry::takeRetry()
{
    std::optional<RowTarget> module;
    module.swap(retry_);
    return module;
}

}  // namespace p7
