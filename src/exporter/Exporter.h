// SPDX-License-Identifier: GPL-3.0-or-later
// The Prometheus exporter of p7ctl: /probe answers what one round of search (and reads, when
// asked or when a fleet file names the module) finds of the modules a scrape asks for, /metrics
// the exporter's own figures. Probes wait their turn for a round, a bounded number of them; each
// is answered within the time its scraper gives (X-Prometheus-Scrape-Timeout-Seconds), with what
// the round has by then. It searches and reads only: nothing is ever written to a module.
#pragma once

#include "HttpServer.h"
#include "ProbeQuery.h"

#include "FleetFile.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMap>
#include <QObject>

#include <map>
#include <optional>

class QTimer;

namespace p7 {
class TUdpSvr;
}

namespace p7::exporter {

class ScrapeRound;

inline constexpr quint16 DefaultExporterPort = 9727;

struct ExporterSettings {
    QHostAddress address{QHostAddress::LocalHost};
    quint16 port = DefaultExporterPort;
    ProbeContext context;
    std::optional<FleetFile> fleet;
    int answerWaitMs = 1000;
    int rangePerSecond = DefaultRangeRequestsPerSecond;
    int maxWaitingProbes = 100;
    int defaultTimeoutMs = 10000;  // a scraper that sends no timeout header
    HttpLimits http;
};

class Exporter : public QObject {
    Q_OBJECT
public:
    // udp: set up with the login and scope of the command line; it outlives the exporter.
    Exporter(TUdpSvr& udp, ExporterSettings settings, QObject* parent = nullptr);
    ~Exporter() override;

    bool listen(QString& error);
    quint16 port() const { return http_.port(); }

private:
    struct Probe {
        ProbeSpec spec;
        HttpReply reply;
        QElapsedTimer since;
        qint64 budgetMs = 0;
        QTimer* deadline = nullptr;
        ScrapeRound* round = nullptr;
    };

    void handle(const HttpRequest& request, const HttpReply& reply);
    void answer(const HttpReply& reply, const QString& path, int status, const QByteArray& type, const QByteArray& body);
    void startProbe(const HttpRequest& request, const HttpReply& reply);
    void startRoundIfIdle();
    void roundFinished(ScrapeRound* round);
    void answerProbe(int id);
    QByteArray metricsPage() const;
    qint64 budgetOf(const HttpRequest& request) const;

    TUdpSvr& udp_;
    ExporterSettings settings_;
    HttpServer http_;
    std::map<int, Probe> probes_;
    int nextId_ = 0;
    ScrapeRound* round_ = nullptr;
    // Figures of /metrics.
    std::map<std::pair<QString, int>, double> requests_;  // by path and status
    double datagramsSent_ = 0;
    double datagramsReceived_ = 0;
    double rounds_ = 0;
    double probesCutShort_ = 0;
    double probesRefused_ = 0;  // too many waiting
};

}  // namespace p7::exporter
