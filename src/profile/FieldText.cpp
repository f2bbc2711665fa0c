// SPDX-License-Identifier: GPL-3.0-or-later
#include "FieldText.h"

#include "Ipv4.h"

#include "UpgradePackets.h"

#include <QList>

namespace p7::profile {

namespace {

// Brings addresses into plain form and makes foreign text fit to print. isUnsafe is the one test
// for characters that may not appear raw: hasControlCharacters reports them and terminalSafe
// escapes them. quotedValue builds on terminalSafe. These work on whole code points, while
// hasLoneSurrogate walks the UTF-16 units, because the conversion to UCS-4 replaces a lone half.
bool isUnsafe(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;  // C0, DEL, C1 (CSI 0x9B included)
    switch (c) {
    case 0x061C: case 0x200E: case 0x200F:                            // direction marks
    case 0x2028: case 0x2029:                                         // line and paragraph breaks
    case 0x202A: case 0x202B: case 0x202C: case 0x202D: case 0x202E:  // embeddings, overrides
    case 0x2066: case 0x2067: case 0x2068: case 0x2069:               // isolates
        return true;
    default:
        return false;
    }
}

}  // namespace

std::optional<QString> fourPartAddress(const QString& text)
{
    const auto address = p7::Ipv4Address::parse(text.toStdString());
    return address ? std::optional<QString>(QString::fromStdString(address->text())) : std::nullopt;
}

QString terminalSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        // Doubling keeps the output unambiguous: a typed backslash and n comes out as "\\n", a
        // real line break as "\n".
        if (c == U'\\') {
            out += QStringLiteral("\\\\");
        } else if (!isUnsafe(c)) {
            out += QString::fromUcs4(&c, 1);
        } else if (c == U'\t') {
            out += QStringLiteral("\\t");
        } else if (c == U'\n') {
            out += QStringLiteral("\\n");
        } else if (c == U'\r') {
            out += QStringLiteral("\\r");
        } else {
            const QString digits = QString::number(static_cast<uint>(c), 16).toUpper();
            out += c <= 0xFF ? QStringLiteral("\\x") + digits.rightJustified(2, QLatin1Char('0'))
                             : QStringLiteral("\\u") + digits.rightJustified(4, QLatin1Char('0'));
        }
    }
    return out;
}

bool hasControlCharacters(const QString& text)
{
    for (char32_t c : text.toUcs4())
        if (isUnsafe(c))
            return true;
    return false;
}

QString quotedValue(const QString& value)
{
    const QList<uint> chars = value.toUcs4();
    // The limit counts characters before escaping, so no escape is cut in half, but the result can
    // be longer than 40: forty ESC characters give 160.
    if (chars.size() <= QuotedValueChars)
        return terminalSafe(value);
    return terminalSafe(QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), QuotedValueChars)) +
           QStringLiteral("\u2026");
}

bool hasLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A complete pair is stepped over as one. A high half at the end of the text, or before
        // anything but a low half, falls through to the test below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

}  // namespace p7::profile
