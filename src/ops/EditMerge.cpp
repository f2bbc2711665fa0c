// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditMerge.h"

#include "BlockBuild.h"

#include <functional>

namespace p7 {

namespace {

// The rule of every save, whatever holds the fields: differing names the fields two values
// differ in, copy sets the named fields of the first to the second's.
template <class Values>
struct Merged {
    QStringList edited, changedOnModule, both;
    Values desired;
};

template <class Values, class Differing, class Copy>
Merged<Values> mergeFields(const Values& origin, const Values& page, const Values& accepted, const Values& fresh,
                           Differing differing, Copy copy)
{
    Merged<Values> m{differing(origin, page), differing(accepted, fresh), {}, fresh};
    for (const QString& name : m.edited)
        if (m.changedOnModule.contains(name))
            m.both << name;
    copy(m.desired, page, m.edited);
    return m;
}

struct XaFieldOf {
    const char* name;
    std::function<bool(const XaPageValues&, const XaPageValues&)> same;
    std::function<void(XaPageValues&, const XaPageValues&)> copy;
};

template <class Member>
XaFieldOf xaField(const char* name, Member member)
{
    return {name, [member](const XaPageValues& a, const XaPageValues& b) { return a.*member == b.*member; },
            [member](XaPageValues& into, const XaPageValues& from) { into.*member = from.*member; }};
}

const std::vector<XaFieldOf>& xaFields()
{
    static const std::vector<XaFieldOf> fields = {
        xaField("DeIP", &XaPageValues::DeIP),         xaField("DePort", &XaPageValues::DePort),
        xaField("ModuleIP", &XaPageValues::ModuleIP), xaField("ModulePort", &XaPageValues::ModulePort),
        xaField("Gateway", &XaPageValues::Gateway),   xaField("WorkMode", &XaPageValues::ModuleWork),
        xaField("BaudRate", &XaPageValues::BaudRate), xaField("Parity", &XaPageValues::Parity),
        xaField("DataBits", &XaPageValues::DataBits), xaField("StopBits", &XaPageValues::StopBits),
        xaField("ID", &XaPageValues::ID),             xaField("Options", &XaPageValues::Checks),
        xaField("Mask", &XaPageValues::Mask),
    };
    return fields;
}

QStringList differingXa(const XaPageValues& a, const XaPageValues& b)
{
    QStringList names;
    for (const XaFieldOf& f : xaFields())
        if (!f.same(a, b))
            names << QLatin1String(f.name);
    return names;
}

void copyXa(XaPageValues& into, const XaPageValues& from, const QStringList& names)
{
    for (const XaFieldOf& f : xaFields())
        if (names.contains(QLatin1String(f.name)))
            f.copy(into, from);
}

}  // namespace

QStringList editedFields(const profile::ModuleRecords& origin, const profile::ModuleRecords& page)
{
    return profile::differingFields(origin, page);
}

EditMerge mergeEdits(const profile::ModuleRecords& origin, const profile::ModuleRecords& page,
                     const profile::ModuleRecords& fresh)
{
    return mergeEdits(origin, page, origin, fresh);
}

EditMerge mergeEdits(const profile::ModuleRecords& origin, const profile::ModuleRecords& page,
                     const profile::ModuleRecords& accepted, const profile::ModuleRecords& fresh)
{
    auto m = mergeFields(origin, page, accepted, fresh, editedFields, profile::copyRecordFields);
    EditMerge merge{m.edited, m.changedOnModule, m.both, m.desired};
    for (const QString& name : merge.edited)
        merge.withCloud = merge.withCloud || profile::isCloudField(name);
    return merge;
}

XaEditMerge mergeXaEdits(const XaPageValues& origin, const XaPageValues& page, const XaPageValues& accepted,
                         const XaPageValues& fresh)
{
    auto m = mergeFields(origin, page, accepted, fresh, differingXa, copyXa);
    return XaEditMerge{m.edited, m.changedOnModule, m.both, m.desired};
}

std::optional<XaPageValues> xaAsHeld(const XaPageValues& values)
{
    const auto body = EncodeXaBody(values);
    return body ? DecodeXaBody(ByteView(body->data(), body->size())) : std::nullopt;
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
