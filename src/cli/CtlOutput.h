// SPDX-License-Identifier: GPL-3.0-or-later
// p7ctl's two streams: results on standard output (text or JSON), messages and the optional
// data-stream log on standard error. Text from the network or typed by the user is made safe for
// a terminal before it is shown.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "FieldText.h"
#include "ProfileNames.h"

namespace p7 {
struct SerialLogLine;
}

namespace p7ctl {

// With --json every result and every error is one JSON document on standard output.
void setJsonMode(bool on);
bool jsonMode();

void printResult(const QString& line);
void printJson(const QJsonValue& value);
void printMessage(const QString& line);

// Whether a write to standard output failed (a full disk, a closed pipe), and why.
bool standardOutputFailed();
QString standardOutputError();


// One status line that rewrites itself, on standard error, only when both streams are a
// terminal: scripts and logs get nothing from it.
class ProgressLine {
public:
    ProgressLine();
    ~ProgressLine();
    void show(const QString& text);
    void clear();

private:
    bool enabled_ = false;
    qsizetype width_ = 0;
};

// The operation-log line of a serial log entry: its keys' texts, joined, then its text.
QString serialLineText(const p7::SerialLogLine& line);

}  // namespace p7ctl
