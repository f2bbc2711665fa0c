/*
 * Checks and converts module settings by name, between text or JSON and the three parameter
 * records. One table describes the fields; a lookup by name gives the entry, whose member pointer
 * then leads to the storage inside ModuleRecords. Setting goes through assign, which checks a
 * value against its entry before it touches the record, for single assignments and JSON alike.
 * Reading goes through readSlot, which leaves an absent cloud record absent. Texts are held as GBK
 * in the records and become UTF-8 on the way out, where secrets appear only as the mask.
 */
#include "RecordFields.h"

#include "CtlTexts.h"
#include "ByteFields.h"
#include "GbkCodec.h"
#include "PageValues.h"
#include "ParamLayout.h"
#include "Unit_ProFun.h"

#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <functional>
#include <variant>

namespace p7ctl {

namespace {

namespace layout = p7::layout;
using p7::TBaseParam;
using p7::TCloudParam;
using p7::TPortParam;

// How a value is checked and rewritten. Text, IPv4 and Mac all end up in a string member, so only
// the form tells them apart.
enum class Form { Number, Text, IPv4, Mac };

// One settable field. The form and the member must agree: Number needs an int member and the other
// forms a string member, because assign dereferences the matching pointer of the Slot without
// testing it.
struct FieldSpec {
    const char* name;
    const char* group;  // "base", "port" or "cloud"
    Form form;
    int min = 0;        // numbers: range; texts: unused
    int max = 0;        // numbers: range; texts: the field's width in bytes
    bool secret = false;
    std::variant<int TBaseParam::*, std::string TBaseParam::*, int TPortParam::*,
                 std::string TPortParam::*, std::string TCloudParam::*>
        member;
    std::span<const int> choices = {};  // numbers: the only values allowed, when given
};

constexpr int Word = static_cast<int>(p7::WordMax);
constexpr int Byte = 255;
// For fields with no tighter upper limit; a value up to this one still fits the int it is cast to.
constexpr int MaxInt = 0x7FFFFFFF;

// Names must be unique across the groups, since the lookup goes by name alone and the first match
// wins. A new row also needs the array size raised. The row order is the order in which
// differingFields lists names.
const std::array<FieldSpec, 30> Fields = {{
    {"AddrType", "base", Form::Number, 0, 1, false, &TBaseParam::AddrType},
    {"UpnpPort", "base", Form::Number, 0, Word, false, &TBaseParam::UpnpPort},
    {"WebPort", "base", Form::Number, 0, Word, false, &TBaseParam::WebPort},
    {"StaticIP", "base", Form::IPv4, 0, 0, false, &TBaseParam::StaticIP},
    {"GatewayIP", "base", Form::IPv4, 0, 0, false, &TBaseParam::GatewayIP},
    {"SubnetMask", "base", Form::IPv4, 0, 0, false, &TBaseParam::SubnetMask},
    {"ModName", "base", Form::Text, 0, layout::BaseModNameLen, false, &TBaseParam::ModName},
    {"Username", "base", Form::Text, 0, layout::BaseLoginLen, false, &TBaseParam::Username},
    {"Password", "base", Form::Text, 0, layout::BaseLoginLen, true, &TBaseParam::Password},
    {"DevId", "base", Form::Number, 0, Word, false, &TBaseParam::DevId},
    {"Options", "base", Form::Number, 0, Byte, false, &TBaseParam::Options},
    {"UserMAC", "base", Form::Mac, 0, 0, false, &TBaseParam::UserMAC},
    {"BaudRate", "port", Form::Number, 1, MaxInt, false, &TPortParam::BaudRate},
    {"DataBits", "port", Form::Number, 5, 8, false, &TPortParam::DataBits},
    {"Parity", "port", Form::Number, 1, 5, false, &TPortParam::Parity},
    {"StopBits", "port", Form::Number, 1, 2, false, &TPortParam::StopBits},
    {"FlowControl", "port", Form::Number, 1, 5, false, &TPortParam::FlowControl, p7::FlowControlValues},
    {"LocalPort", "port", Form::Number, 0, Word, false, &TPortParam::LocalPort},
    {"RemotePort", "port", Form::Number, 0, Word, false, &TPortParam::RemotePort},
    {"RemoteAddr", "port", Form::Text, 0, layout::PortRemoteAddrLen, false, &TPortParam::RemoteAddr},
    {"ModbusTCP", "port", Form::Number, 0, 1, false, &TPortParam::ModbusTCP},
    {"BaudSync", "port", Form::Number, 0, 1, false, &TPortParam::BaudSync},
    {"WorkMode", "port", Form::Number, 0, 4, false, &TPortParam::WorkMode},
    {"PackLen", "port", Form::Number, 0, MaxInt, false, &TPortParam::PackLen},
    {"PackTime", "port", Form::Number, 0, Byte, false, &TPortParam::PackTime},
    {"TcpSvrCount", "port", Form::Number, 1, 8, false, &TPortParam::TcpSvrCount},
    {"TcpStyle", "port", Form::Number, 1, 3, false, &TPortParam::TcpStyle},
    {"CloudEnable", "port", Form::Number, 0, 1, false, &TPortParam::CloudEnable},
    {"CloudId", "cloud", Form::Text, 0, layout::CloudIdLen, false, &TCloudParam::CloudId},
    {"CloudPswd", "cloud", Form::Text, 0, layout::CloudPswdLen, true, &TCloudParam::CloudPswd},
}};

// Names match exactly, case included, so "webport" does not find WebPort. The pointer leads into
// the constant table and stays valid for the whole run.
const FieldSpec* findField(const QString& name)
{
    for (const FieldSpec& f : Fields)
        if (name == QLatin1String(f.name))
            return &f;
    return nullptr;
}

// The field's storage in the records; the cloud record is created when first written.
struct Slot {
    // slotOf sets exactly one of the two pointers, and the null one tells readers which kind of
    // value the field has.
    int* number = nullptr;
    std::string* text = nullptr;
};

Slot slotOf(ModuleRecords& r, const FieldSpec& f)
{
    Slot s;
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            // The type of the member pointer picks both the record and the kind of value. Another
            // field of one of these five types therefore needs a table row but no new branch; the
            // last branch takes the cloud texts.
            if constexpr (std::is_same_v<M, int TBaseParam::*>)
                s.number = &(r.base.*member);
            else if constexpr (std::is_same_v<M, std::string TBaseParam::*>)
                s.text = &(r.base.*member);
            else if constexpr (std::is_same_v<M, int TPortParam::*>)
                s.number = &(r.port.*member);
            else if constexpr (std::is_same_v<M, std::string TPortParam::*>)
                s.text = &(r.port.*member);
            else {
                if (!r.cloud)
                    r.cloud = TCloudParam{};
                s.text = &(*r.cloud.*member);
            }
        },
        f.member);
    return s;
}

std::optional<Slot> readSlot(const ModuleRecords& r, const FieldSpec& f)
{
    // Without this test slotOf would add an empty cloud record to records that are only being
    // read, and they would then look as if the module had sent one.
    if (QLatin1String(f.group) == QLatin1String("cloud") && !r.cloud)
        return std::nullopt;
    return slotOf(const_cast<ModuleRecords&>(r), f);
}

QString fieldError(const FieldSpec& f, const QString& why)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(f.name), why);
}

// Sets one field and returns an error text, or nothing on success. slotOf is called only after the
// checks have passed, so a refused value changes nothing and creates no cloud record.
std::optional<QString> assign(ModuleRecords& records, const FieldSpec& f, const QString& value)
{
    const QString trimmed = value.trimmed();
    switch (f.form) {
    case Form::Number: {
        bool ok = false;
        const qlonglong n = trimmed.toLongLong(&ok, 0);
        // The range is checked on the 64-bit value, before the cast to int. For DataBits 9 is
        // refused as above 8, and so is 4294967304, which would turn into 8 if it were cut to 32
        // bits first.
        if (!ok || n < f.min || n > f.max)
            return fieldError(f, ctlText(CtlText::NotANumber).arg(value).arg(f.min).arg(f.max));
        // A list of choices narrows the range further: a number between min and max is still
        // refused when the list lacks it.
        if (!f.choices.empty() && std::find(f.choices.begin(), f.choices.end(), n) == f.choices.end()) {
            QStringList allowed;
            for (int c : f.choices)
                allowed << QString::number(c);
            return fieldError(f, ctlText(CtlText::NotOneOf).arg(value, allowed.join(", ")));
        }
        *slotOf(records, f).number = static_cast<int>(n);
        return std::nullopt;
    }
    case Form::IPv4: {
        std::array<std::uint8_t, 4> bytes{};
        const std::string text = trimmed.toStdString();
        // Three dots are required on top of a successful conversion. The stored text is then
        // rebuilt from the bytes, so the record holds the converter's spelling and not the user's.
        if (text.empty() || !p7::IPTextToBytesLE(text, bytes) ||
            trimmed.count(QLatin1Char('.')) != 3)
            return fieldError(f, ctlText(CtlText::NotAnAddress).arg(value));
        *slotOf(records, f).text = p7::BytesLEToIPText(bytes);
        return std::nullopt;
    }
    case Form::Mac: {
        std::array<std::uint8_t, 6> bytes{};
        QString compact = trimmed;
        // Separators may be mixed or left out: "00-1a:2b 3c4d5e" becomes "001a2b3c4d5e", whose 12
        // digits give the 6 bytes.
        compact.remove(QRegularExpression(QStringLiteral("[\\s:-]")));
        if (compact.size() != 12 || !p7::MacTextToBytes(compact.toStdString(), bytes))
            return fieldError(f, ctlText(CtlText::NotAMac).arg(value));
        *slotOf(records, f).text = p7::BytesToMacText(bytes);
        return std::nullopt;
    }
    case Form::Text: {
        // Takes the value untrimmed, because spaces at the ends may be part of a name or password.
        // The width is measured after conversion, in GBK bytes: a common Chinese character counts
        // 2 there, not 1 as a character or 3 as in UTF-8.
        auto gbk = p7::Utf8ToGbk(value.toStdString());
        if (!gbk)
            return fieldError(f, ctlText(CtlText::NotStorable).arg(value));
        if (gbk->size() > static_cast<std::size_t>(f.max))
            return fieldError(f, ctlText(CtlText::TooLong).arg(value).arg(f.max));
        if (gbk->find('\0') != std::string::npos)
            return fieldError(f, ctlText(CtlText::NoZeroByte));
        *slotOf(records, f).text = *gbk;
        return std::nullopt;
    }
    }
    return std::nullopt;
}

QJsonValue fieldToJson(const FieldSpec& f, const Slot& s)
{
    // Tested before the value is looked at, so an empty password shows the mask too.
    // assignRecordFields skips the same mask, which lets printed JSON be imported again without
    // changing the secret.
    if (f.secret)
        return SecretMask;
    if (s.number)
        return *s.number;
    return QString::fromStdString(p7::GbkToUtf8Lossy(*s.text));
}

}  // namespace

bool isRecordField(const QString& name)
{
    return findField(name) != nullptr;
}

bool isCloudField(const QString& name)
{
    const FieldSpec* f = findField(name);
    return f && QLatin1String(f->group) == QLatin1String("cloud");
}

std::optional<QString> assignRecordField(ModuleRecords& records, const QString& name,
                                         const QString& value)
{
    const FieldSpec* f = findField(name);
    if (!f)
        return QStringLiteral("%1: %2").arg(name, ctlText(CtlText::NoSuchField));
    return assign(records, *f, value);
}

// Stops at the first error. Fields set before it keep their new values, so a caller that needs all
// or nothing must pass a copy.
std::optional<QString> assignRecordFields(ModuleRecords& records, const QJsonObject& json)
{
    for (auto group = json.begin(); group != json.end(); ++group) {
        // These two keys are not groups of fields and may stand beside them.
        if (group.key() == QLatin1String("kind") || group.key() == QLatin1String("mac"))
            continue;
        if (!group.value().isObject())
            return QStringLiteral("%1: expected an object").arg(group.key());
        const QJsonObject fields = group.value().toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const FieldSpec* f = findField(it.key());
            // A known field under the wrong group is refused as well: "port.DevId" fails because
            // DevId belongs to "base".
            if (!f || group.key() != QLatin1String(f->group))
                return QStringLiteral("%1.%2: %3").arg(group.key(), it.key(), ctlText(CtlText::NoSuchField));
            const QJsonValue v = it.value();
            if (f->secret && v.toString() == SecretMask)
                continue;
            QString text;
            // Numbers are written out without an exponent, so 115200 reaches assign as "115200"
            // and meets the same checks as a command-line value.
            if (v.isDouble())
                text = QString::number(v.toDouble(), 'f', 0);
            else if (v.isString())
                text = v.toString();
            else
                return fieldError(*f, QStringLiteral("expected a number or a text"));
            if (auto error = assign(records, *f, text))
                return error;
        }
    }
    return std::nullopt;
}

QJsonObject recordsToJson(const ModuleRecords& records)
{
    QJsonObject groups[3];
    const char* names[3] = {"base", "port", "cloud"};
    for (const FieldSpec& f : Fields) {
        auto slot = readSlot(records, f);
        if (!slot)
            continue;
        for (int g = 0; g < 3; ++g)
            if (QLatin1String(f.group) == QLatin1String(names[g]))
                groups[g].insert(QLatin1String(f.name), fieldToJson(f, *slot));
    }
    QJsonObject out;
    out.insert(QStringLiteral("base"), groups[0]);
    out.insert(QStringLiteral("port"), groups[1]);
    // Left out altogether when there is no cloud record, so a reader can tell that from a record
    // with empty texts.
    if (records.cloud)
        out.insert(QStringLiteral("cloud"), groups[2]);
    return out;
}

QStringList differingFields(const ModuleRecords& a, const ModuleRecords& b)
{
    QStringList out;
    for (const FieldSpec& f : Fields) {
        auto sa = readSlot(a, f);
        auto sb = readSlot(b, f);
        // A cloud field is compared only when both sides have a cloud record; one present on a
        // single side adds no names.
        if (!sa || !sb)
            continue;
        const bool same = sa->number ? *sa->number == *sb->number : *sa->text == *sb->text;
        if (!same)
            out << QLatin1String(f.name);
    }
    return out;
}

}  // namespace p7ctl
