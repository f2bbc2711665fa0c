// SPDX-License-Identifier: GPL-3.0-or-later
// The module login across runs and after a refusal. The login the credentials dialog set last is
// kept in the settings file and is the login of the next run; a read that the module refused
// with "user name or password error" is read again once the user gives a new login with OK.
// No widgets here: the window tells it what it sent and heard, and asks whom to read again.
#pragma once

#include "CommandRules.h"
#include "ModuleRequest.h"
#include "Unit_Ini.h"
#include "Unit_Public.h"

#include <cstdint>
#include <optional>

namespace p7 {

// The login the settings read at start hold, when they hold a stored one.
std::optional<Login> StoredLogin(const TSettings& settings);
// The login in use into the settings that are saved at close.
void KeepLoginIn(TSettings& settings, const Login& login);

// A clock that only goes forward, in milliseconds.
std::int64_t SteadyNowMs();

class LoginRetry {
public:
    // A refusal counts for a read that was sent at most this long before it: a module answers
    // within it, or not at all.
    static constexpr std::int64_t ReadAnswerMs = 3000;

    // The read command went to this module.
    void readSent(const RowTarget& module, std::int64_t nowMs);
    // Every datagram the UDP service sends: any command other than a read (a save, a restart, a
    // reset, a search) means a refusal after it is no longer the read's.
    void datagramSent(const Bytes& datagram);
    // The module refused the login. When the refusal answers a read that still awaits its
    // answer, that read is remembered for the credentials dialog's OK.
    void loginRefused(std::int64_t nowMs);
    // OK of the credentials dialog: the module whose read was refused, once.
    std::optional<RowTarget> takeRetry();
    // Cancel, or the dialog opened from the menu: nothing is read again.
    void dropRetry() { retry_.reset(); }

private:
    std::optional<RowTarget> awaiting_;
    std::int64_t sentMs_ = 0;
    std::optional<RowTarget> retry_;
};

}  // namespace p7
