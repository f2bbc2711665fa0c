// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProfileApply.h"

#include "FieldText.h"
#include "ProfileTexts.h"

namespace p7 {

using namespace profile;

// Returns a builder that turns a module's reply into the blocks that carry the profile, or into
// the reason for skipping it. Profile and file name are captured by value, because the builder
// runs later, when each read's reply has come.
BlockBuilder ProfileBlockBuilder(const Profile& profile, const QString& fileName)
{
    return [=](const Module& target, const ParamReply& reply) -> std::variant<BatchBlocks, QString> {
        if (!fitsKind(profile, target.kind))
            return profileText(ProfileText::ProfileKind).arg(terminalSafe(fileName), profile.kind, kindName(target.kind));
        auto blocks = profileBlocks(target.kind, reply.bytes, reply.cloudBytes, profile);
        if (const QString* why = std::get_if<QString>(&blocks))
            return *why;
        WriteBlocks& b = std::get<WriteBlocks>(blocks);
        return BatchBlocks{std::move(b.base), std::move(b.port), std::move(b.cloud)};
    };
}

}  // namespace p7
