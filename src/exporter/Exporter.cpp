// SPDX-License-Identifier: GPL-3.0-or-later
#include "Exporter.h"

#include "Exposition.h"
#include "ProbeMetrics.h"
#include "ProcessStats.h"
#include "ScrapeRound.h"

#include "Unit_Udp.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace p7::exporter {

namespace {

const QByteArray TextType = "text/plain; charset=utf-8";
constexpr qint64 MaxBudgetMs = 120000;
constexpr qint64 MinBudgetMs = 100;

const char* const IndexPage =
    "p7ctl exporter\n\n"
    "/probe?target=MAC       one module by its MAC\n"
    "/probe?target=ADDRESS   the module at an IPv4 address\n"
    "/probe?site=NAME        the modules of a site given with --site\n"
    "/probe?range=R          the modules of a range (10.2.0.20-80, 10.2.0.0/24, ...)\n"
    "    &read=1             read each module too (the factory-login check)\n"
    "/metrics                the exporter's own figures\n";
const char* const IndexPageZh =
    "p7ctl exporter\n\n"
    "/probe?target=MAC       按 MAC 探测一个模块\n"
    "/probe?target=ADDRESS   探测某 IPv4 地址上的模块\n"
    "/probe?site=NAME        以 --site 给出的站点中的模块\n"
    "/probe?range=R          某地址范围中的模块（10.2.0.20-80、10.2.0.0/24 等）\n"
    "    &read=1             同时读取每个模块（检查出厂登录）\n"
    "/metrics                导出器自身的指标\n";

}  // namespace

Exporter::Exporter(TUdpSvr& udp, ExporterSettings settings, QObject* parent)
    : QObject(parent),
      udp_(udp),
      settings_(std::move(settings)),
      http_([this](const HttpRequest& request, const HttpReply& reply) { handle(request, reply); }, settings_.http, this)
{
    udp_.setAnswerWaitMs(settings_.answerWaitMs);
    connect(&udp_, &TUdpSvr::OnRawSent, this, [this] { ++datagramsSent_; });
    connect(&udp_, &TUdpSvr::OnRawReceived, this, [this] { ++datagramsReceived_; });
}

Exporter::~Exporter()
{
    delete round_;
}

bool Exporter::listen(QString& error)
{
    if (http_.listen(settings_.address, settings_.port))
        return true;
    error = http_.errorString();
    return false;
}

void Exporter::answer(const HttpReply& reply, const QString& path, int status, const QByteArray& type,
                      const QByteArray& body)
{
    requests_[{path, status}] += 1;
    reply.send(status, type, body);
}

void Exporter::handle(const HttpRequest& request, const HttpReply& reply)
{
    if (request.path == QLatin1String("/probe"))
        return startProbe(request, reply);
    if (request.path == QLatin1String("/metrics"))
        return answer(reply, request.path, 200, ExpositionContentType, metricsPage());
    if (request.path == QLatin1String("/"))
        return answer(reply, request.path, 200, TextType, chinese() ? IndexPageZh : IndexPage);
    answer(reply, QStringLiteral("other"), 404, TextType,
           chinese() ? QByteArray("未找到；见 /\n") : QByteArray("not found; see /\n"));
}

qint64 Exporter::budgetOf(const HttpRequest& request) const
{
    bool ok = false;
    const double seconds = QString::fromLatin1(request.headers.value("x-prometheus-scrape-timeout-seconds")).toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds <= 0)
        return settings_.defaultTimeoutMs;
    // A margin, so that the answer is on its way before the scraper gives up.
    const double ms = seconds * 1000.0 * 0.9 - 50;
    return std::clamp<qint64>(qint64(ms), MinBudgetMs, MaxBudgetMs);
}

void Exporter::startProbe(const HttpRequest& request, const HttpReply& reply)
{
    auto parsed = parseProbeQuery(request.query, settings_.context);
    if (const QString* error = std::get_if<QString>(&parsed))
        return answer(reply, request.path, 400, TextType, error->toUtf8() + '\n');
    const auto waiting = std::count_if(probes_.begin(), probes_.end(), [](const auto& p) { return !p.second.round; });
    if (waiting >= settings_.maxWaitingProbes) {
        ++probesRefused_;
        return answer(reply, request.path, 503, TextType,
                      chinese() ? QByteArray("等待中的探测过多\n") : QByteArray("too many probes waiting\n"));
    }
    const int id = ++nextId_;
    Probe& probe = probes_[id];
    probe.spec = std::get<ProbeSpec>(std::move(parsed));
    probe.reply = reply;
    probe.since.start();
    probe.budgetMs = budgetOf(request);
    probe.deadline = new QTimer(this);
    probe.deadline->setSingleShot(true);
    connect(probe.deadline, &QTimer::timeout, this, [this, id] { answerProbe(id); });
    probe.deadline->start(int(probe.budgetMs));
    startRoundIfIdle();
}

void Exporter::startRoundIfIdle()
{
    if (round_)
        return;
    RoundPlan plan;
    qint64 remaining = 0;
    bool reads = settings_.fleet.has_value();
    for (auto& [id, probe] : probes_) {
        if (probe.round)
            continue;
        plan.probes.push_back(probe.spec);
        remaining = std::max(remaining, probe.budgetMs - probe.since.elapsed());
        reads = reads || probe.spec.read;
    }
    if (plan.probes.empty())
        return;
    // The round fits in the longest time left, the search and then the reads: a probe with less
    // time is answered with what the round has by then, and does not cut the others' round short.
    remaining = std::max<qint64>(remaining, MinBudgetMs);
    plan.searchWaitMs = int(std::min<qint64>(settings_.answerWaitMs, reads ? remaining / 2 : remaining - 50));
    plan.readWaitMs = int(std::min<qint64>(settings_.answerWaitMs, std::max<qint64>(50, remaining - plan.searchWaitMs - 100)));
    plan.searchWaitMs = std::max(plan.searchWaitMs, 50);
    plan.fleet = settings_.fleet ? &*settings_.fleet : nullptr;
    plan.rangePerSecond = settings_.rangePerSecond;
    plan.scope = settings_.context.scope;
    round_ = new ScrapeRound(udp_, std::move(plan), this);
    for (auto& [id, probe] : probes_)
        if (!probe.round)
            probe.round = round_;
    ++rounds_;
    ScrapeRound* round = round_;
    connect(round, &ScrapeRound::finished, this, [this, round] { roundFinished(round); });
    round->start();
}

void Exporter::roundFinished(ScrapeRound* round)
{
    // Kept for the probes cut short before a later round's read; a module that did not answer
    // its read keeps its earlier one only until it is too old.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const Module& m : round->found())
        if (const ModuleRead* r = round->readOf(m.mac); r && r->over && (r->reply || r->factoryLoginRejected))
            earlierReads_[m.mac.key()] = {*r, now};
    std::erase_if(earlierReads_, [now](const auto& e) { return now - e.second.second > EarlierReadMaxAgeMs; });
    std::vector<int> ids;
    for (const auto& [id, probe] : probes_)
        if (probe.round == round)
            ids.push_back(id);
    for (int id : ids)
        answerProbe(id);
    if (round_ == round) {
        round_ = nullptr;
        round->deleteLater();
    }
    QTimer::singleShot(0, this, &Exporter::startRoundIfIdle);
}

void Exporter::answerProbe(int id)
{
    const auto it = probes_.find(id);
    if (it == probes_.end())
        return;
    Probe probe = std::move(it->second);
    probes_.erase(it);
    delete probe.deadline;
    ProbeOutcome outcome;
    outcome.seconds = double(probe.since.nsecsElapsed()) / 1e9;
    outcome.cutShort = !probe.round || !probe.round->isOver();
    if (outcome.cutShort)
        ++probesCutShort_;
    if (probe.round && !probe.round->couldSearch())
        ++probesWithoutSearch_;
    ++probesAnswered_;
    answer(probe.reply, QStringLiteral("/probe"), 200, ExpositionContentType, probePage(probe.spec, probe.round, outcome, earlierReads_));

    // A round nobody waits for any more is given up, so the next scrapes need not wait for it.
    ScrapeRound* round = probe.round;
    if (!round || round->isOver() || round != round_)
        return;
    for (const auto& [other, p] : probes_)
        if (p.round == round)
            return;
    udp_.CancelAddressSearches();
    round_ = nullptr;
    delete round;
    QTimer::singleShot(0, this, &Exporter::startRoundIfIdle);
}

QByteArray Exporter::metricsPage() const
{
    Exposition out;
    out.family("p7_exporter_requests_total", "counter", "HTTP requests answered, by path and status.");
    for (const auto& [key, n] : requests_)
        out.sample({{"path", key.first}, {"code", QString::number(key.second)}}, n);
    out.family("p7_exporter_scrapes_total", "counter", "Probes answered with a page of metrics.");
    out.sample({}, probesAnswered_);
    out.family("p7_exporter_errors_total", "counter",
               "Requests that failed, by reason: a bad request or parameter (or too many connections), a page "
               "that does not exist, too many probes waiting, no address to search from, the scrape's time up "
               "before its round was over.");
    double badRequests = http_.refusedRequests(), notFound = 0;
    for (const auto& [key, n] : requests_) {
        badRequests += key.second == 400 ? n : 0;
        notFound += key.second == 404 ? n : 0;
    }
    out.sample({{"reason", QStringLiteral("bad_request")}}, badRequests);
    out.sample({{"reason", QStringLiteral("not_found")}}, notFound);
    out.sample({{"reason", QStringLiteral("busy")}}, probesRefused_);
    out.sample({{"reason", QStringLiteral("too_many_connections")}}, http_.refusedConnections());
    out.sample({{"reason", QStringLiteral("no_binding")}}, probesWithoutSearch_);
    out.sample({{"reason", QStringLiteral("cut_short")}}, probesCutShort_);
    out.family("p7_exporter_scrape_rounds_total", "counter", "Rounds of search and reads run for the probes.");
    out.sample({}, rounds_);
    out.family("p7_exporter_probes_cut_short_total", "counter",
               "Probes answered with what they had when the scrape's time ran out.");
    out.sample({}, probesCutShort_);
    out.family("p7_exporter_probes_refused_total", "counter", "Probes refused because too many were waiting.");
    out.sample({}, probesRefused_);
    out.family("p7_exporter_connections_refused_total", "counter",
               "Connections answered at once with 503 because too many were open.");
    out.sample({}, http_.refusedConnections());
    out.family("p7_exporter_probes_waiting", "gauge", "Probes waiting for their answer now.");
    out.sample({}, double(probes_.size()));
    out.family("p7_exporter_connections", "gauge", "HTTP connections open now.");
    out.sample({}, http_.openConnections());
    out.family("p7_exporter_datagrams_sent_total", "counter", "UDP datagrams sent to modules.");
    out.sample({}, datagramsSent_);
    out.family("p7_exporter_datagrams_received_total", "counter", "UDP datagrams received from modules.");
    out.sample({}, datagramsReceived_);

    const ProcessStats s = readProcessStats();
    auto put = [&out](const char* name, const char* type, const char* help, double value) {
        out.family(name, type, help);
        if (value >= 0)
            out.sample({}, value);
    };
    put("process_cpu_seconds_total", "counter", "Total user and system CPU time spent in seconds.", s.cpuSeconds);
    put("process_resident_memory_bytes", "gauge", "Resident memory size in bytes.", s.residentBytes);
    put("process_virtual_memory_bytes", "gauge", "Virtual memory size in bytes.", s.virtualBytes);
    put("process_open_fds", "gauge", "Number of open file descriptors.", s.openFds);
    put("process_max_fds", "gauge", "Maximum number of open file descriptors.", s.maxFds);
    put("process_start_time_seconds", "gauge", "Start time of the process since unix epoch in seconds.",
        s.startTimeSeconds);
    return out.text();
}

}  // namespace p7::exporter
