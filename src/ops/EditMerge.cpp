// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditMerge.h"

#include "BlockBuild.h"

namespace p7 {

QStringList editedFields(const profile::ModuleRecords& origin, const profile::ModuleRecords& page)
{
    return profile::differingFields(origin, page);
}

EditMerge mergeEdits(const profile::ModuleRecords& origin, const profile::ModuleRecords& page,
                     const profile::ModuleRecords& fresh)
{
    EditMerge merge;
    merge.edited = editedFields(origin, page);
    merge.changedOnModule = profile::differingFields(origin, fresh);
    for (const QString& name : merge.edited) {
        if (merge.changedOnModule.contains(name))
            merge.both << name;
        merge.withCloud = merge.withCloud || profile::isCloudField(name);
    }
    merge.desired = fresh;
    profile::copyRecordFields(merge.desired, page, merge.edited);
    return merge;
}

std::variant<BatchBlocks, QString> mergedBlocks(int devKind, const ParamReply& fresh, const EditMerge& merge)
{
    auto built = profile::buildBlocks(devKind, fresh.bytes, fresh.cloudBytes, merge.desired, merge.withCloud);
    if (const QString* error = std::get_if<QString>(&built))
        return *error;
    profile::BuiltBlocks& b = std::get<profile::BuiltBlocks>(built);
    return BatchBlocks{std::move(b.base), std::move(b.port), merge.withCloud ? std::move(b.cloud) : std::nullopt};
}

}  // namespace p7
