// Turns changed records into write blocks the way the window does: records shown as page
// values, page values built into blocks on top of the module's own reply, so every byte nobody
// named goes back as the module sent it.
#pragma once

#include "NetSession.h"
#include "RecordFields.h"

#include <QString>

#include <optional>
#include <variant>

namespace p7ctl {

struct BuiltBlocks {
    p7::Bytes base;
    p7::Bytes port;
    std::optional<p7::Bytes> cloud;
    ModuleRecords written;  // the blocks decoded again: what the module should hold afterwards
};

// An error text naming the field that did not convert, or the blocks.
std::variant<BuiltBlocks, QString> buildBlocks(int devKind, const ReadResult& read,
                                               const ModuleRecords& records, bool withCloud);

// The two XB blocks of a serial write, built on zeroed blocks from records.
std::variant<BuiltBlocks, QString> buildZeroedXbBlocks(const ModuleRecords& records);

}  // namespace p7ctl
