// SPDX-License-Identifier: GPL-3.0-or-later
#include "HttpServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace p7::exporter {

namespace {

const char* const HeadBuffer = "p7HttpHead";
const QByteArray TextType = "text/plain; charset=utf-8";

void answer(QTcpSocket* socket, int status, const QByteArray& contentType, const QByteArray& body)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + HttpServer::reasonPhrase(status) + "\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    socket->setProperty("p7Answered", true);
    socket->write(out);
    // A peer that does not take the answer is dropped after a while.
    if (auto* timer = socket->findChild<QTimer*>())
        timer->start(5000);
    socket->disconnectFromHost();
}

}  // namespace

// Each refusal's text is made once, as it is sent: counted here.
QByteArray HttpServer::text(const char* en, const char* zh)
{
    ++refused_;
    return QByteArray(limits_.chinese ? zh : en) + '\n';
}

void HttpReply::send(int status, const QByteArray& contentType, const QByteArray& body) const
{
    if (open())
        answer(socket_, status, contentType, body);
}

bool HttpReply::open() const
{
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState && !socket_->property("p7Answered").toBool();
}

HttpServer::HttpServer(Handler handler, HttpLimits limits, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), limits_(limits), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &HttpServer::onConnection);
}

bool HttpServer::listen(const QHostAddress& address, quint16 port)
{
    return server_->listen(address, port);
}

QString HttpServer::errorString() const
{
    return server_->errorString();
}

quint16 HttpServer::port() const
{
    return server_->serverPort();
}

QByteArray HttpServer::reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

void HttpServer::onConnection()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        ++open_;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this] { --open_; });
        // A request that does not arrive whole in time is answered 408; an answer the peer does
        // not take in time ends the connection.
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [this, socket] {
            if (!socket->property("p7Answered").toBool())
                answer(socket, 408, TextType, text("request timeout", "请求超时"));
            else
                socket->abort();
        });
        if (open_ > limits_.maxConnections) {
            ++refusedConnections_;
            answer(socket, 503, TextType, text("too many connections", "连接过多"));
            continue;
        }
        timer->start(limits_.requestTimeoutMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
    }
}

void HttpServer::onReadable(QTcpSocket* socket)
{
    if (socket->property("p7Answered").toBool() || socket->property("p7Dispatched").toBool()) {
        socket->readAll();  // a request per connection: the rest is ignored
        return;
    }
    QByteArray head = socket->property(HeadBuffer).toByteArray() + socket->readAll();
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() > limits_.maxHeadBytes)
            return answer(socket, 431, TextType, text("request head too large", "请求头过大"));
        socket->setProperty(HeadBuffer, head);
        return;
    }
    if (end > limits_.maxHeadBytes)
        return answer(socket, 431, TextType, text("request head too large", "请求头过大"));
    socket->setProperty(HeadBuffer, QVariant());
    socket->setProperty("p7Dispatched", true);
    dispatch(socket, head.left(end));
}

void HttpServer::dispatch(QTcpSocket* socket, const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1."))
        return answer(socket, 400, TextType, text("malformed request line", "请求行格式错误"));
    HttpRequest request;
    request.method = requestLine[0];
    const QUrl url = QUrl::fromEncoded(requestLine[1], QUrl::StrictMode);
    if (!url.isValid() || !requestLine[1].startsWith('/'))
        return answer(socket, 400, TextType, text("malformed request target", "请求目标格式错误"));
    request.path = url.path();
    request.query = QUrlQuery(url);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return answer(socket, 400, TextType, text("malformed header line", "请求头行格式错误"));
        request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    if (request.method != "GET")
        return answer(socket, 405, TextType, text("only GET is served", "只接受 GET"));
    // The answer may take the scrape's time: the request timer stops.
    if (auto* timer = socket->findChild<QTimer*>())
        timer->stop();
    handler_(request, HttpReply(socket));
}

}  // namespace p7::exporter
