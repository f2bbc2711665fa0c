#include "Commands.h"

#include "CtlOutput.h"
#include "RecordFields.h"

#include "Unit_Public.h"

#include <QCoreApplication>
#include <QJsonObject>

namespace p7ctl {

const QList<Command>& commands()
{
    static const QList<Command> list = [] {
        QList<Command> l;
        addNetCommands(l);
        addUpgradeCommand(l);
        addSerialCommands(l);
        return l;
    }();
    return list;
}

void finish(int code)
{
    QCoreApplication::exit(code);
}

void fail(int code, const QString& message)
{
    printMessage(message);
    finish(code);
}

QString kindName(int devKind)
{
    switch (devKind) {
    case p7::KindXA: return QStringLiteral("XA");
    case p7::KindXB: return QStringLiteral("XB");
    case p7::KindXC: return QStringLiteral("XC");
    default: return QStringLiteral("none");
    }
}

QJsonObject moduleJson(int devKind, const QString& mac, const ModuleRecords& records)
{
    QJsonObject o = recordsToJson(records);
    o.insert(QStringLiteral("kind"), kindName(devKind));
    o.insert(QStringLiteral("mac"), mac);
    return o;
}

void printRecordsText(int devKind, const QString& mac, const QJsonObject& json)
{
    printResult(QStringLiteral("kind = %1").arg(kindName(devKind)));
    printResult(QStringLiteral("mac = %1").arg(mac));
    for (const char* group : {"base", "port", "cloud", "body"}) {
        if (!json.contains(QLatin1String(group)))
            continue;
        printResult(QStringLiteral("[%1]").arg(QLatin1String(group)));
        const QJsonObject fields = json.value(QLatin1String(group)).toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            printResult(QStringLiteral("%1 = %2").arg(it.key(), it.value().toVariant().toString()));
    }
}

}  // namespace p7ctl
