// SPDX-License-Identifier: GPL-3.0-or-later
// The fields of an XA body by name, as p7ctl reads and writes them over the serial line: the XA
// page's controls without their prefix. Parity is a text ("NONE", "ODD", ...), DataBits 5-8,
// StopBits 1-2, WorkMode the item index 0-3, Options 0-255; addresses as dotted texts.
#pragma once

#include "ProfileNames.h"
#include "XaBody.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace p7ctl {

bool isXaField(const QString& name);
// Sets one field on the page values; an error text naming the field, or nothing.
std::optional<QString> assignXaField(p7::XaPageValues& page, const QString& name,
                                     const QString& value);
QJsonObject xaBodyToJson(const p7::XaPageValues& page);
// Every field with its values and meaning, for "p7ctl fields" and "serial write --help".
QString xaFieldsHelp();
QJsonArray xaFieldsJson();

}  // namespace p7ctl
