#include "CtlOutput.h"

#include "CtlTexts.h"
#include "SerialLog.h"
#include "Unit_AppLang.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace p7ctl {

namespace {

void writeLine(std::FILE* stream, const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace

void printResult(const QString& line)
{
    writeLine(stdout, line);
}

void printJson(const QJsonValue& value)
{
    const QJsonDocument doc = value.isArray() ? QJsonDocument(value.toArray())
                                              : QJsonDocument(value.toObject());
    writeLine(stdout, QString::fromUtf8(doc.toJson(QJsonDocument::Indented)).trimmed());
}

void printMessage(const QString& line)
{
    writeLine(stderr, line);
}

QString serialLineText(const p7::SerialLogLine& line)
{
    QString text;
    for (const QString& key : line.keys)
        text += QString::fromStdString(p7::GetLangText(key.toStdString()));
    return (text + line.text).trimmed();
}

}  // namespace p7ctl
