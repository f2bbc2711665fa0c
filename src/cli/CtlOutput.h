// p7ctl's two streams: results on standard output (text or JSON), messages and the optional
// data-stream log on standard error.
#pragma once

#include <QJsonValue>
#include <QString>

namespace p7 {
struct SerialLogLine;
}

namespace p7ctl {

void printResult(const QString& line);
void printJson(const QJsonValue& value);
void printMessage(const QString& line);

// The operation-log line of a serial log entry: its keys' texts, joined, then its text.
QString serialLineText(const p7::SerialLogLine& line);

}  // namespace p7ctl
