// SPDX-License-Identifier: GPL-3.0-or-later
// A save writes what the user changed and nothing else: the fields the page changed against the
// read that filled it, put over what the module holds now (read again just before), every other
// field as the module sent it this time. When the module changed since the page was read, the
// fields it changed are named, and those both changed are never overwritten unasked.
#pragma once

#include "ModuleBatch.h"
#include "ModuleRequest.h"
#include "RecordFields.h"

#include <QString>
#include <QStringList>

#include <variant>

namespace p7 {

struct EditMerge {
    QStringList edited;           // the fields the user changed on the page
    QStringList changedOnModule;  // the fields the module changed since the page was read
    QStringList both;             // in both lists
    profile::ModuleRecords desired;  // what the module now holds, with the user's fields set
    bool withCloud = false;          // a cloud field is among the user's: the cloud block goes too
};

// origin: the records the page was filled from; page: as the page holds them now; fresh: the
// module's records read just now.
EditMerge mergeEdits(const profile::ModuleRecords& origin, const profile::ModuleRecords& page,
                     const profile::ModuleRecords& fresh);

// The fields the page changed against the read that filled it.
QStringList editedFields(const profile::ModuleRecords& origin, const profile::ModuleRecords& page);

// The blocks that write merge.desired on the reply read just now; why not, in words.
std::variant<BatchBlocks, QString> mergedBlocks(int devKind, const ParamReply& fresh, const EditMerge& merge);

}  // namespace p7
