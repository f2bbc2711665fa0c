// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit_Public.h"

#include "FactoryLogin.h"

namespace p7 {

// Keeps the factory login in function-local statics, each built once on first call, so returned
// references outlive their callers.
const std::string& FactoryLoginUser()
{
    static const std::string user = P7_FACTORY_USER;
    return user;
}

const std::string& FactoryLoginPassword()
{
    static const std::string password = P7_FACTORY_PASSWORD;
    return password;
}


}  // namespace p7
