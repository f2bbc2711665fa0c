// SPDX-License-Identifier: GPL-3.0-or-later
// The messages of the profile code and of p7ctl in the chosen language. Texts the window shares come from the language table
// (langText); the ones only the command line needs are kept here in both languages.
#pragma once

#include <QString>

namespace p7::profile {

enum class CtlText {
    NotFound,              // %1 MAC
    NoAnswer,
    BadMac,                // %1 text
    Refused,               // %1 why
    VerifyFailed,          // %1 field names
    CannotRead,            // %1 file, %2 why
    CannotWrite,           // %1 file, %2 why
    NoLocalAddress,
    WrongModel,            // %1 model asked, %2 what answered
    NoSuchField,
    NoSuchGroup,
    NotFieldValue,         // %1 argument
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
    NotAParity,            // %1 value
    NotOneOf,              // %1 value, %2 the allowed values
    DoesNotFit,
    XcIdType,              // %1 value
    NeedsCloudOption,
    NoCloudOnXc,
    CloudEnableOnXc,
    NoCloudOnSerial,
    CloudNotRead,
    ModbusNeedsTcp,        // %1 work mode
    NotXaField,            // %1 name
    DroppedReply,          // %1 sender, %2 its UserMAC, %3 the MAC asked
    Written,               // %1 MAC, %2 fields
    WrittenVerified,       // %1 MAC, %2 fields
    Exported,              // %1 MAC, %2 file
    Restarted,             // %1 MAC
    ResetDone,             // %1 MAC
    SerialWritten,         // %1 fields
    NoSuchPort,            // %1 port
    PortHeld,              // %1 port
    PortDenied,            // %1 port, %2 why
    PortOpenFailed,        // %1 port, %2 why
    ReplyInPieces,         // %1 count, %2 sizes
    DoubledAck,            // %1 bytes
    PartlyAcked,           // %1 acks, %2 frames
    UnexpectedAnswer,      // %1 bytes
    FramesNotSent,
    ProfileMalformed,      // %1 file, %2 why
    ProfileKind,           // %1 file, %2 its kind, %3 the module's kind
    UnknownCommand,        // %1 name
    ExtraArgument,         // %1 argument
    MissingArguments,
    LoginTooLong,          // %1 option, %2 bytes
    LoginSpaces,           // %1 option
    LoginNotStorable,      // %1 option
    LocalIpNotLocal,       // %1 address
    LocalIpOtherSegment,   // %1 local, %2 target
    UpgradeNeeds,
    UpgradePairs,
    BadUpgradeMac,         // %1 value
    BadUpgradeIp,          // %1 value
    UpgradeCancelled,
    UpgradePressAgain,
    UpgradeAbandoned,
    StdoutFailed,          // %1 why
    NoModules,
    SerialNeeds,
    NameAField,
    BadWait,               // %1 value
    BadLang,               // %1 value
    NoDemo,
    DemoUnusable,          // %1 why
    MacsOrAll,             // several MACs or --all, not both, not neither
    VerifyOneModule,
    OutcomeDone,
    OutcomeLoginRejected,
    OutcomeModuleError,
    OutcomeNoAnswer,
    OutcomeSkipped,
    OutcomeNotFound,
    OutcomeCancelled,
};

QString ctlText(CtlText id);
// The text of a language-table key in the current language.
QString langText(const char* key);

}  // namespace p7::profile
