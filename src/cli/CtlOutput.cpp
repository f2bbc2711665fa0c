// SPDX-License-Identifier: GPL-3.0-or-later
#include "CtlOutput.h"

#include "CtlTexts.h"
#include "SerialLog.h"
#include "Unit_AppLang.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace p7ctl {

namespace {

bool json = false;
bool outputFailed = false;
QString outputError;

bool writeLine(std::FILE* stream, const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    errno = 0;
    const bool ok = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream) ==
                        static_cast<std::size_t>(bytes.size()) &&
                    std::fputc('\n', stream) != EOF && std::fflush(stream) == 0;
    return ok;
}

void writeResult(const QString& line)
{
    if (outputFailed)
        return;
    if (!writeLine(stdout, line)) {
        outputFailed = true;
        outputError = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
    }
}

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

bool bothStreamsAreTerminals()
{
    return isatty(fileno(stdout)) && isatty(fileno(stderr));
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
    const QJsonDocument doc = value.isArray() ? QJsonDocument(value.toArray())
                                              : QJsonDocument(value.toObject());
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

QString terminalSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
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

ProgressLine::ProgressLine() : enabled_(!jsonMode() && bothStreamsAreTerminals()) {}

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
    std::fprintf(stderr, "\r%s%*s", bytes.constData(), static_cast<int>(pad), "");
    std::fflush(stderr);
    width_ = bytes.size();
}

void ProgressLine::clear()
{
    if (!enabled_ || width_ == 0)
        return;
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
    std::fflush(stderr);
    width_ = 0;
}

QString serialLineText(const p7::SerialLogLine& line)
{
    QString text;
    for (const QString& key : line.keys)
        text += QString::fromStdString(p7::GetLangText(key.toStdString()));
    return terminalSafe((text + line.text).trimmed());
}

}  // namespace p7ctl
