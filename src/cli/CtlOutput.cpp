// SPDX-License-Identifier: GPL-3.0-or-later
#include "CtlOutput.h"

#include "CtlTexts.h"
#include "SerialLog.h"
#include "Terminal.h"
#include "Unit_AppLang.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace p7ctl {

namespace {

// Writes the program's lines to its two streams and remembers whether standard output failed.
// Results, text or JSON, pass through writeResult, which keeps the first failure for
// standardOutputFailed(); messages and the progress line go to standard error and leave no such
// mark. The JSON switch must be set before a ProgressLine is built, because its constructor reads
// it once.
bool json = false;
bool outputFailed = false;
QString outputError;

bool writeLine(std::FILE* stream, const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    // Cleared so that an older error is not taken for the reason of this write.
    errno = 0;
    // The flush makes a full disk or closed pipe show up at this line and not at exit.
    const bool ok = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream) ==
                        static_cast<std::size_t>(bytes.size()) &&
                    std::fputc('\n', stream) != EOF && std::fflush(stream) == 0;
    return ok;
}

void writeResult(const QString& line)
{
    // After one failure later results are dropped, so the first reason is kept.
    if (outputFailed)
        return;
    if (!writeLine(stdout, line)) {
        outputFailed = true;
        // EIO stands in when the failed write left errno at 0.
        outputError = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
    }
}

}  // namespace

void setJsonMode(bool on)
{
    json = on;
}

bool jsonMode()
{
    return json;
}

void printResult(const QString& line)
{
    writeResult(line);
}

void printJson(const QJsonValue& value)
{
    // A value that is neither array nor object comes out as an empty object.
    const QJsonDocument doc = value.isArray() ? QJsonDocument(value.toArray())
                                              : QJsonDocument(value.toObject());
    // toJson ends with a line break and writeLine adds one, so the first is trimmed off.
    writeResult(QString::fromUtf8(doc.toJson(QJsonDocument::Indented)).trimmed());
}

void printMessage(const QString& line)
{
    writeLine(stderr, line);
}

bool standardOutputFailed()
{
    return outputFailed;
}

QString standardOutputError()
{
    return outputError;
}

ProgressLine::ProgressLine() : enabled_(!jsonMode() && p7::StandardStreamsAreTerminals()) {}

ProgressLine::~ProgressLine()
{
    clear();
}

void ProgressLine::show(const QString& text)
{
    if (!enabled_)
        return;
    const QByteArray bytes = terminalSafe(text).toUtf8();
    // Spaces over what a longer earlier text left on the line.
    const qsizetype pad = std::max<qsizetype>(0, width_ - bytes.size());
    // A 9-byte text after a 12-byte one gives pad 3, and "%*s" with an empty string prints those
    // three spaces.
    std::fprintf(stderr, "\r%s%*s", bytes.constData(), static_cast<int>(pad), "");
    std::fflush(stderr);
    width_ = bytes.size();
}

void ProgressLine::clear()
{
    // A width of 0 means nothing is shown, so a second clear() or the destructor after it writes
    // nothing.
    if (!enabled_ || width_ == 0)
        return;
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
    std::fflush(stderr);
    width_ = 0;
}

QString serialLineText(const p7::SerialLogLine& line)
{
    QString text;
    // The key texts are joined with no separator between them.
    for (const QString& key : line.keys)
        text += QString::fromStdString(p7::GetLangText(key.toStdString()));
    return terminalSafe((text + line.text).trimmed());
}

}  // namespace p7ctl
