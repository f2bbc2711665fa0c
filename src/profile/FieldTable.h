// SPDX-License-Identifier: GPL-3.0-or-later
// The table of record fields behind RecordFields.h: each field's name, group, form, the range
// that fits its bytes on the wire, and where it lives in the records. Used inside the profile
// library only.
#pragma once

#include "RecordFields.h"

#include <span>
#include <string>
#include <variant>

namespace p7::profile::fields {

enum class Form {
    Number,
    Text,
    Login,  // a text of the module's own login: only what every command can carry
    IPv4,
    Mac,
};

struct FieldSpec {
    const char* name;
    const char* group;  // "base", "port" or "cloud"
    Form form;
    int min = 0;        // numbers: range; texts: unused
    int max = 0;        // numbers: range; texts: the field's width in bytes
    bool secret = false;
    std::variant<int p7::TBaseParam::*, std::string p7::TBaseParam::*, int p7::TPortParam::*,
                 std::string p7::TPortParam::*, std::string p7::TCloudParam::*>
        member;
    std::span<const int> choices = {};  // numbers: the only values allowed, when given
    const char* models = "XB XC serial-XB";
    const char* meaning = "";
};

// Every field, in the order of the blocks.
std::span<const FieldSpec> fieldTable();
const FieldSpec* findField(const QString& name);
bool isCloud(const FieldSpec& f);

// The field's storage in the records.
struct Slot {
    int* number = nullptr;
    std::string* text = nullptr;
};

// The cloud record is created when first written.
Slot slotOf(ModuleRecords& r, const FieldSpec& f);
// Nothing for a cloud field of records without cloud settings.
std::optional<Slot> readSlot(const ModuleRecords& r, const FieldSpec& f);

}  // namespace p7::profile::fields
