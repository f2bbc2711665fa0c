// SPDX-License-Identifier: GPL-3.0-or-later
// What giving modules their addresses and logins says, in the chosen language, for the window
// and p7ctl alike: why an address or a module is skipped, what became of each module, and what
// is wrong in an address plan file.
#pragma once

#include <QString>

namespace p7 {

struct TextTableView;

enum class AssignText {
    ModuleHasIt,        // %1 the MAC of the module that answers from the address
    ModulesHaveIt,      // %1 how many modules answer from the address
    HostAnswers,        // a host on the LAN answers for the address
    ThisPcHasIt,
    NoAddressLeft,      // %1 the subnet
    NotFound,           // a plan row whose MAC no module answers under
    NotSupported,       // a module this program does not configure
    SameAddressTwice,   // %1 the address: the plan gives it to a module that already answers there alone
    NowAt,              // %1 the address
    NotFoundAt,         // %1 the address, %2 seconds
    NowOnDhcp,          // %1 the address it answers from
    NotFoundAfterDhcp,  // %1 seconds
    PlanLine,           // %1 line number, %2 what is wrong
    PlanNotMac,         // %1 the text
    PlanNotAddress,     // %1 the text
    PlanNoColumns,      // the header names no MAC or no address column
    PlanMacTwice,       // %1 the MAC, %2 the line it was given first
    PlanAddressTwice,   // %1 the address, %2 the line it was given first
    PlanMissingAddress,
    PlanTooLarge,       // %1 the most bytes
    PlanEmpty,
    PlanBadQuotes,
    BadFirstAddress,    // %1 the text
    BadMask,            // %1 the text
    BadGateway,         // %1 the text
    GatewayOutside,     // %1 the gateway, %2 the subnet
    FirstIsNotAHost,    // %1 the address, %2 the subnet
    SharedAddressTip,   // %1 count, %2 the address: a device-list row's tooltip
    SharedMacTip,       // %1 the MAC, %2 the addresses
    FactoryLoginTip,
    SetLoginSkipped,    // a module whose login could not be written as asked: %1 why
    IsTheGateway,       // an address of the range that is the gateway the modules get
    AnswersFromElsewhere,  // %1 the address it names, %2 the address it answers from
    TwoAnswerFrom,      // %1 the address, %2 the MACs
    MaskKept,           // the preview's word for a mask or gateway the module keeps
    SharedMacSkipped,   // %1 how many modules answer under the module's MAC
    MaskAndGateway,     // a dry run's columns: %1 the mask, %2 the gateway
    FleetSharedAddress,  // a desired-settings file's shared part gives a StaticIP
    FleetAddressTwice,   // %1 the address, %2 and %3 the two entries
    SharedMacWriteRefused,  // %1 MAC, %2 addresses: a write would copy one identity onto all
    NotSelectedRow,     // a plan row for a module that was not chosen
    LeftAlone,          // a chosen module the plan has no row for
    NothingToChange,    // a plan row that asks for what the module has already
    NameChange,         // %1 the name now, %2 the name to be
};

QString assignText(AssignText id);
QString assignText(AssignText id, bool chinese);
// The table with its language-file keys (TextTable.h).
TextTableView assignTextTable();

}  // namespace p7
