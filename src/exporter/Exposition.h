// SPDX-License-Identifier: GPL-3.0-or-later
// Prometheus' text exposition format (version 0.0.4): each family once with its HELP and TYPE,
// then its samples. Label values come from modules (names) and from scrapers (targets), so every
// one is escaped as the format asks; a family is written only when it has a sample.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace p7::exporter {

inline constexpr const char* ExpositionContentType = "text/plain; version=0.0.4; charset=utf-8";

using Labels = QList<QPair<const char*, QString>>;

class Exposition {
public:
    // Starts a family; its samples follow.
    void family(const char* name, const char* type, const char* help);
    void sample(const Labels& labels, double value);
    // A sample of another name within the family (a summary's _sum and _count).
    void sampleNamed(const char* name, const Labels& labels, double value);
    const QByteArray& text() const { return text_; }

    static QByteArray escapeLabelValue(const QString& value);
    static QByteArray formatValue(double value);

private:
    void line(const char* name, const Labels& labels, double value);

    QByteArray text_;
    QByteArray pendingHead_;  // HELP and TYPE of a family with no sample yet
    const char* name_ = nullptr;
};

}  // namespace p7::exporter
