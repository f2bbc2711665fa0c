// SPDX-License-Identifier: GPL-3.0-or-later
// Turns changed records into write blocks: the records as page values (FillXbPage, FillXcPage),
// built by the protocol core's BuildXbWriteBlocks and BuildXcWriteBlocks on top of the module's own
// reply, over the network and the serial line alike, exactly as the window's saves build them. So
// every byte nobody named goes back as the module sent it (also a value a page cannot show); only
// the port block's bytes 8-11 are set to 0 by its layout. This file adds what p7ctl says when a
// field cannot be written.
#pragma once

#include "RecordFields.h"

#include "ParamBlocks.h"
#include "Unit_Public.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace p7::profile {

// The way the blocks go to the module; they differ in what they carry.
enum class WritePath { Network, Serial };

// A named field that this module or this way cannot write as asked (a cloud field without
// --cloud, on an XC module or over the serial line; a changed cloud bit or an option byte above
// 3 on XC; Modbus TCP switched on in a work mode that ignores it). before: the module's records
// as read; records: as asked. An error text naming the field and why, or nothing. Checked
// before anything is sent, so nothing named is dropped on the way.
std::optional<QString> refuseUnwritable(int devKind, WritePath path, const ModuleRecords& before,
                                        const ModuleRecords& records, const QStringList& named,
                                        bool withCloud, bool cloudRead);

using BuiltBlocks = p7::WriteBlocks;

// The blocks on top of the module's base and port blocks (the 130 bytes of a parameter reply,
// or of the serial reply) and, with withCloud, of its cloud reply (zeroes when none came). An
// error text naming the field that did not convert, or the blocks.
std::variant<BuiltBlocks, QString> buildBlocks(int devKind, const p7::Bytes& paramBlocks,
                                               const std::optional<p7::Bytes>& cloudReply,
                                               const ModuleRecords& records, bool withCloud);

}  // namespace p7::profile
