// SPDX-License-Identifier: GPL-3.0-or-later
// The address fields of an XB or XC page under the one address check: a static address the page
// sets or changes over the module's reply is refused, and the field to blame is marked like one
// that does not convert. A module whose reply holds a loopback address (the demo's) lives on
// loopback, where only loopback addresses may be given.
#pragma once

#include "AddressRules.h"
#include "PageField.h"
#include "PageValues.h"
#include "Unit_ProFun.h"
#include "Unit_Public.h"

#include <optional>

namespace p7 {

struct RefusedPageAddress {
    PageField field = PageField::StaticIP;
    AddressRefusal why = AddressRefusal::Unspecified;
};

// replyBase: the module's base block as it sent it (67 bytes). Empty when the page may be
// written: DHCP, fields that do not convert (their own refusal), or address fields unchanged.
std::optional<RefusedPageAddress> PageAddressRefusal(const BasePageValues& page, ByteView replyBase);

}  // namespace p7
