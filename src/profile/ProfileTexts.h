// SPDX-License-Identifier: GPL-3.0-or-later
// Why a field value, a profile or a write is refused, in the chosen language: the texts of the
// profile library, which the window and p7ctl both show. Texts the window shares with the
// language table come from it (langText).
#pragma once

#include <QString>

namespace p7 {
struct TextTableView;
}  // namespace p7

namespace p7::profile {

enum class ProfileText {
    NoSuchField,
    NoSuchGroup,
    NotANumber,            // %1 value, %2 lowest, %3 highest
    NotAnAddress,          // %1 value
    NotAMac,               // %1 value
    GroupMac,              // %1 value
    NotStorable,           // %1 value
    TooLong,               // %1 value, %2 bytes
    ControlCharacters,
    ExpectedObject,
    ExpectedWholeNumber,
    ExpectedNumberOrText,
    NotOneOf,              // %1 value, %2 the allowed values
    DoesNotFit,
    XcIdType,              // %1 value
    NeedsCloudOption,
    NoCloudOnXc,
    CloudEnableOnXc,
    NoCloudOnSerial,
    CloudNotRead,
    ModbusNeedsTcp,        // %1 work mode
    ProfileKind,           // %1 file, %2 its kind, %3 the module's kind
    LoginSpace,
    LoneSurrogate,
    ProfileTooLarge,       // %1 the most bytes a profile may have
    GivenTwice,            // %1 the field or key path
    NamesNoField,
    OnlyMaskedSecrets,
    OnlyIdentity,          // %1 the identity fields it names
};

QString profileText(ProfileText id);
// The table with its language-file keys (TextTable.h).
p7::TextTableView profileTextTable();
// The text of a language-table key in the current language.
QString langText(const char* key);

}  // namespace p7::profile
