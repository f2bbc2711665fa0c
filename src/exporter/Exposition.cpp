// SPDX-License-Identifier: GPL-3.0-or-later
#include "Exposition.h"

#include <QLocale>

#include <cmath>

namespace p7::exporter {

void Exposition::family(const char* name, const char* type, const char* help)
{
    name_ = name;
    QByteArray helpText(help);
    helpText.replace('\\', "\\\\").replace('\n', "\\n");
    pendingHead_ = QByteArray("# HELP ") + name + ' ' + helpText + "\n# TYPE " + name + ' ' + type + '\n';
}

void Exposition::sample(const Labels& labels, double value)
{
    line(name_, labels, value);
}

void Exposition::sampleNamed(const char* name, const Labels& labels, double value)
{
    line(name, labels, value);
}

void Exposition::line(const char* name, const Labels& labels, double value)
{
    if (!pendingHead_.isEmpty()) {
        text_ += pendingHead_;
        pendingHead_.clear();
    }
    text_ += name;
    if (!labels.isEmpty()) {
        text_ += '{';
        for (qsizetype i = 0; i < labels.size(); ++i) {
            if (i)
                text_ += ',';
            text_ += labels[i].first;
            text_ += "=\"";
            text_ += escapeLabelValue(labels[i].second);
            text_ += '"';
        }
        text_ += '}';
    }
    text_ += ' ';
    text_ += formatValue(value);
    text_ += '\n';
}

QByteArray Exposition::escapeLabelValue(const QString& value)
{
    QByteArray out;
    const QByteArray utf8 = value.toUtf8();
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

QByteArray Exposition::formatValue(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "+Inf" : "-Inf";
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QByteArray::number(static_cast<qint64>(value));
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

}  // namespace p7::exporter
