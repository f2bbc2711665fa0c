// SPDX-License-Identifier: GPL-3.0-or-later
// A save writes what the user changed and nothing else: the fields the page changed against the
// read that filled it, put over what the module holds now (read again just before), every other
// field as the module sent it this time. When the module changed since the page was read, the
// fields it changed are named, and those both changed are never overwritten unasked.
#pragma once

#include "ModuleBatch.h"
#include "ModuleRequest.h"
#include "RecordFields.h"
#include "XaBody.h"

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
// The same, the module's changes counted against accepted: the module as the user has accepted
// it (its fill, or a fresh read a question named).
EditMerge mergeEdits(const profile::ModuleRecords& origin, const profile::ModuleRecords& page,
                     const profile::ModuleRecords& accepted, const profile::ModuleRecords& fresh);

// The fields the page changed against the read that filled it.
QStringList editedFields(const profile::ModuleRecords& origin, const profile::ModuleRecords& page);

// The blocks that write merge.desired on the reply read just now; why not, in words.
std::variant<BatchBlocks, QString> mergedBlocks(int devKind, const ParamReply& fresh, const EditMerge& merge);

// The same rule for an XA body (XA modules, and XC on the serial line), its fields named as
// p7ctl names them (DeIP, WorkMode, Options, ...).
struct XaEditMerge {
    QStringList edited;
    QStringList changedOnModule;  // against accepted: the module as the user last accepted it
    QStringList both;
    XaPageValues desired;
};
// As mergeEdits: origin, the body the page was filled from; page, the page's values as held.
XaEditMerge mergeXaEdits(const XaPageValues& origin, const XaPageValues& page, const XaPageValues& accepted,
                         const XaPageValues& fresh);
// The page's values as the module would hold them: through the body and back (nullopt when a
// field does not convert), so that a value shown another way is no edit.
std::optional<XaPageValues> xaAsHeld(const XaPageValues& values);

}  // namespace p7
