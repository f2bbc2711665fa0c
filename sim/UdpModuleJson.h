// SPDX-License-Identifier: GPL-3.0-or-later
// p7sim udp: modules from JSON or command-line specs, and their state back as JSON.
#pragma once

#include "UdpModule.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace p7sim {

// Empty with a reason in error when a field is missing or malformed.
std::optional<UdpModuleConfig> moduleFromJson(const QJsonObject& object, QString& error);
// "key=value,key=value" with the same keys as the JSON form.
std::optional<UdpModuleConfig> moduleFromSpec(const QString& spec, QString& error);
// count modules of one kind, addresses and MACs counting up from the first ones.
std::optional<std::vector<UdpModuleConfig>> generateModules(int count, const QString& kind,
                                                            const QString& firstIp,
                                                            const QString& firstMac,
                                                            QString& error);
QJsonObject moduleToJson(const UdpModule& module);

// The text of "p7sim udp --help" that describes the JSON format.
extern const char* const UdpJsonHelp;

}  // namespace p7sim
