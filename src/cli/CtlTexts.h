// p7ctl's messages in the chosen language. Texts the window shares come from the language table
// (langText); the few that only the command line needs are kept here in both languages.
#pragma once

#include <QString>

namespace p7ctl {

enum class CtlText {
    NotFound,          // %1 MAC
    NoAnswer,
    BadMac,            // %1 text
    Refused,           // %1 why
    VerifyOk,
    VerifyFailed,      // %1 field names
    CannotRead,        // %1 file, %2 why
    CannotWrite,       // %1 file, %2 why
    NoLocalAddress,
    NotSupported,      // %1 kind
    WrongModel,        // %1 model asked, %2 what answered
    ConfigDir,         // %1 why
    NoSuchField,       // %1 name
    NotFieldValue,     // %1 argument
    NotANumber,        // %1 value, %2 lowest, %3 highest
    NotAnAddress,      // %1 value
    NotAMac,           // %1 value
    NotStorable,       // %1 value
    TooLong,           // %1 value, %2 bytes
    NoZeroByte,
    NotAParity,        // %1 value
    NotOneOf,          // %1 value, %2 the allowed values
    DoesNotFit,
};

QString ctlText(CtlText id);
// The text of a language-table key in the current language.
QString langText(const char* key);

}  // namespace p7ctl
