// SPDX-License-Identifier: GPL-3.0-or-later
// Address plan files: CSV rows of mac,ip[,name[,mask[,gateway]]], each row's error named by its line.
#include "AddressPlan.h"

#include "AddressRefusalTexts.h"
#include "AssignTexts.h"
#include "FileReader.h"
#include "RecordFields.h"

#include <QHash>

namespace p7 {

namespace {

QString text(Ipv4Address a)
{
    return QString::fromStdString(a.text());
}

// What no module can hold whatever its scope: 0.x.x.x, multicast, reserved. The scope's own
// rule (loopback or not) comes once the scope is known.
std::optional<AddressRefusal> neverUsable(Ipv4Address a)
{
    return CheckUnicast(a, AddressScope{a.isLoopback()});
}

// One line split at separator outside quotes; "" inside quotes is one quote. Nothing when a
// quote is left open.
std::optional<QStringList> splitLine(const QString& line, QChar separator)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == separator) {
            cells << cell.trimmed();
            cell.clear();
        } else {
            cell += c;
        }
    }
    if (quoted)
        return std::nullopt;
    cells << cell.trimmed();
    return cells;
}

QChar separatorOf(const QString& line)
{
    bool quoted = false;
    for (QChar c : line) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('\t')))
            return c;
    }
    return QLatin1Char(',');
}

struct Columns {
    int mac = 0;
    int ip = 1;
    int name = 2;
    int mask = 3;
    int gateway = 4;
};

// A header line names its columns; a line holding a MAC or an address is a row (whose errors
// are then named as a row's).
std::optional<Columns> headerColumns(const QStringList& cells, bool& isHeader)
{
    isHeader = true;
    for (const QString& c : cells)
        if (MacAddress::parse(c.toStdString()) || Ipv4Address::parse(c.trimmed().toStdString()))
            isHeader = false;
    if (!isHeader)
        return Columns{};
    Columns columns{-1, -1, -1, -1, -1};
    for (int i = 0; i < cells.size(); ++i) {
        const QString c = cells[i].toLower();
        if (c.contains(QLatin1String("mac")))
            columns.mac = columns.mac < 0 ? i : columns.mac;
        else if (c.contains(QLatin1String("mask")) || c.contains(QStringLiteral("掩码")))
            columns.mask = columns.mask < 0 ? i : columns.mask;
        else if (c.contains(QLatin1String("gateway")) || c.contains(QStringLiteral("网关")))
            columns.gateway = columns.gateway < 0 ? i : columns.gateway;
        else if (c == QLatin1String("ip") || c.contains(QLatin1String("address")) || c.contains(QStringLiteral("地址")) ||
                 c.startsWith(QLatin1String("ip")))
            columns.ip = columns.ip < 0 ? i : columns.ip;
        else if (c.contains(QLatin1String("name")) || c.contains(QStringLiteral("名称")))
            columns.name = columns.name < 0 ? i : columns.name;
    }
    if (columns.mac < 0 || columns.ip < 0)
        return std::nullopt;
    return columns;
}

}  // namespace

std::variant<QByteArray, QString> LoadPlanBytes(const QString& path)
{
    return ReadFileHead(path, MaxPlanBytes + 1);
}

std::variant<std::vector<PlanRow>, QStringList> ParsePlanFile(const QByteArray& bytes)
{
    if (bytes.size() > MaxPlanBytes)
        return QStringList{assignText(AssignText::PlanTooLarge).arg(MaxPlanBytes)};
    QString content = QString::fromUtf8(bytes);
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    const QStringList lines = content.split(QLatin1Char('\n'));
    const auto lineError = [](int line, const QString& what) {
        return assignText(AssignText::PlanLine).arg(line).arg(what);
    };

    std::vector<PlanRow> rows;
    QStringList errors;
    QHash<quint64, int> macLine;
    QHash<quint32, int> addressLine;
    std::optional<Columns> columns;
    QChar separator;
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        if (separator.isNull())
            separator = separatorOf(line);
        const auto cells = splitLine(line, separator);
        if (!cells) {
            errors << lineError(number, assignText(AssignText::PlanBadQuotes));
            continue;
        }
        if (!columns) {
            bool isHeader = false;
            columns = headerColumns(*cells, isHeader);
            if (!columns) {
                errors << lineError(number, assignText(AssignText::PlanNoColumns));
                return errors;
            }
            if (isHeader)
                continue;
        }
        const QString macText = cells->value(columns->mac);
        const QString ipText = cells->value(columns->ip);
        const QString name = columns->name >= 0 ? cells->value(columns->name) : QString();
        const auto mac = MacAddress::parse(macText.toStdString());
        if (!mac || mac->isNull()) {
            errors << lineError(number, assignText(AssignText::PlanNotMac).arg(macText));
            continue;
        }
        if (ipText.isEmpty()) {
            errors << lineError(number, assignText(AssignText::PlanMissingAddress));
            continue;
        }
        const auto address = Ipv4Address::parse(ipText.toStdString());
        if (!address) {
            errors << lineError(number, assignText(AssignText::PlanNotAddress).arg(ipText));
            continue;
        }
        if (const auto why = neverUsable(*address)) {
            errors << lineError(number, addressRefusalText(*why, ModuleAddress{*address, 0, std::nullopt}));
            continue;
        }
        std::optional<std::uint32_t> mask;
        if (const QString m = columns->mask >= 0 ? cells->value(columns->mask) : QString(); !m.isEmpty()) {
            const auto parsed = Ipv4Address::parse(m.toStdString());
            if (!parsed || !IsContiguousMask(parsed->value())) {
                errors << lineError(number, assignText(AssignText::BadMask).arg(m));
                continue;
            }
            mask = parsed->value();
        }
        std::optional<Ipv4Address> gateway;
        if (const QString g = columns->gateway >= 0 ? cells->value(columns->gateway) : QString(); !g.isEmpty()) {
            gateway = Ipv4Address::parse(g.toStdString());
            if (!gateway) {
                errors << lineError(number, assignText(AssignText::BadGateway).arg(g));
                continue;
            }
        }
        if (!name.isEmpty()) {
            profile::ModuleRecords scratch;
            if (const auto why = profile::assignRecordField(scratch, QStringLiteral("ModName"), name)) {
                errors << lineError(number, *why);
                continue;
            }
        }
        if (const auto first = macLine.constFind(mac->key()); first != macLine.cend()) {
            errors << lineError(number, assignText(AssignText::PlanMacTwice)
                                            .arg(QString::fromStdString(mac->text()))
                                            .arg(*first));
            continue;
        }
        if (const auto first = addressLine.constFind(address->value()); first != addressLine.cend()) {
            errors << lineError(number, assignText(AssignText::PlanAddressTwice).arg(text(*address)).arg(*first));
            continue;
        }
        macLine.insert(mac->key(), number);
        addressLine.insert(address->value(), number);
        rows.push_back({number, *mac, *address, name, mask, gateway});
    }
    if (!errors.isEmpty())
        return errors;
    if (rows.empty())
        return QStringList{assignText(AssignText::PlanEmpty)};
    return rows;
}

}  // namespace p7
