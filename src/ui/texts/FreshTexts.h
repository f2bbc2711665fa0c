// SPDX-License-Identifier: GPL-3.0-or-later
// The window's texts for modules fresh from the factory, in both languages: the device list's
// marks and count, the device menu's items, the assign and set-login dialogs, the credentials
// dialog opened for one module or several.
#pragma once

#include <QString>

namespace p7 {

struct TextTableView;

enum class FreshText {
    SharedAddressesCount,   // %1 addresses: added to the count line after a search
    SelectSharingItem,
    AssignItem,
    SetLoginItem,
    AssignTitle,
    AssignFirst,
    AssignMask,
    AssignGateway,
    AssignGatewayHint,      // placeholder of the gateway field
    AssignDhcp,
    AssignLoadPlan,
    AssignUseRange,
    AssignPlanFile,         // %1 file name
    AssignPlanFilter,
    AssignPreviewName,      // what a screen reader calls the preview
    AssignColumnMac,
    AssignColumnName,
    AssignColumnNow,
    AssignColumnNew,
    AssignColumnMask,       // the mask and gateway each module gets
    AssignMaskHint,         // placeholder of the mask field with a plan file
    AssignChecking,         // the addresses are being asked on the LAN
    AssignReady,            // %1 modules get an address
    AssignReadyNamed,       // %1 modules get an address, %2 of them a new name
    AssignNothing,
    AssignSkipped,          // %1 why: an address or module row that gets nothing
    AssignOk,
    AssignStarted,          // %1 modules: the log line
    AssignModulesCount,     // %1 modules: the dialog's heading
    AssignOffNetworks,      // %1 new addresses on none of the PC's networks
    AssignGatewayOff,       // %1 the gateway, %2 the subnet of the new addresses it is outside
    AssignGatewayKept,      // %1 the new subnet the modules' own gateways are outside
    SetLoginTitle,
    SetLoginUser,
    SetLoginPassword,
    SetLoginRepeat,
    SetLoginMismatch,
    SetLoginModules,        // %1 modules
    SetLoginStarted,        // %1 modules
    PswdOneModule,          // %1 address, %2 name, %3 MAC: the module that refused the login
    PswdManyModules,        // %1 modules refused the login
    PswdMakeDefault,
    IdentityOneModuleOnly,  // the greyed tick of Apply profile with several modules
    SameMacCommand,         // %1 MAC, %2 addresses: a command to that MAC reaches all of them
    LoginsNotSaved,         // %1 why
};

QString freshText(FreshText id);
// The table with its language-file keys (TextTable.h).
TextTableView freshTextTable();

}  // namespace p7
