// SPDX-License-Identifier: GPL-3.0-or-later
// A small HTTP/1.1 server for the exporter's few GET pages, on the event loop. It guards itself
// against scrapers that misbehave: the request head is bounded (a longer one is refused with
// 431), so are the connections open at once (more are answered 503 and closed), a request must
// arrive whole within a few seconds, and every answer closes its connection, so nothing lingers.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QUrlQuery>

#include <functional>

class QTcpServer;

namespace p7::exporter {

struct HttpRequest {
    QByteArray method;
    QString path;
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
};

struct HttpLimits {
    int maxHeadBytes = 16 * 1024;
    int maxConnections = 128;
    int requestTimeoutMs = 5000;
    bool chinese = false;  // the language of the answers to requests refused here
};

// Answers one request once; a closed connection makes it a no-op.
class HttpReply {
public:
    HttpReply() = default;
    explicit HttpReply(QTcpSocket* socket) : socket_(socket) {}
    void send(int status, const QByteArray& contentType, const QByteArray& body) const;
    bool open() const;

private:
    QPointer<QTcpSocket> socket_;
};

class HttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const HttpRequest&, const HttpReply&)>;

    explicit HttpServer(Handler handler, HttpLimits limits = {}, QObject* parent = nullptr);
    bool listen(const QHostAddress& address, quint16 port);
    QString errorString() const;
    quint16 port() const;
    int openConnections() const { return open_; }
    // Requests answered here, refused before any handler saw them (408, 431, 400, 405, 503).
    double refusedRequests() const { return refused_; }
    // Connections answered 503 at once because too many were open.
    double refusedConnections() const { return refusedConnections_; }

    static QByteArray reasonPhrase(int status);

private:
    void onConnection();
    void onReadable(QTcpSocket* socket);
    void dispatch(QTcpSocket* socket, const QByteArray& head);
    QByteArray text(const char* en, const char* zh);

    Handler handler_;
    HttpLimits limits_;
    QTcpServer* server_;
    int open_ = 0;
    double refused_ = 0;
    double refusedConnections_ = 0;
};

}  // namespace p7::exporter
