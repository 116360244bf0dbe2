#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <functional>

namespace orvella::test {

struct HttpRequest {
    QByteArray method;
    QUrl url;                              // path and query as sent
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QByteArray raw; // as it came over the wire: request line, headers and body

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

struct HttpReply {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
    bool answer = true; // false: keep the connection open and say nothing
};

// An HTTP/1.1 server on 127.0.0.1 that hands every complete request to a handler and keeps them
// all, for tests that stand in for a REST service.
class LoopbackServer {
public:
    using Handler = std::function<HttpReply(const HttpRequest &)>;

    // On a free port unless one is given.
    explicit LoopbackServer(Handler handler, quint16 port = 0) : m_handler(std::move(handler))
    {
        m_server.listen(QHostAddress::LocalHost, port);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    bool isListening() const { return m_server.isListening(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    const QList<HttpRequest> &requests() const { return m_requests; }

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        const qsizetype headerEnd = pending.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        HttpRequest request;
        const QList<QByteArray> lines = pending.left(headerEnd).split('\n');
        const QList<QByteArray> start = lines.first().trimmed().split(' ');
        request.method = start.value(0);
        request.url = QUrl::fromEncoded(start.value(1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.header("content-length").toLongLong();
        if (pending.size() < headerEnd + 4 + length)
            return;
        request.body = pending.mid(headerEnd + 4, length);
        request.raw = pending.left(headerEnd + 4 + length);
        m_pending.remove(socket);
        m_requests << request;
        const HttpReply reply = m_handler(request);
        if (!reply.answer)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
        bool announced = false; // a reply may announce more than it sends, to stand for a cut connection
        for (const auto &[name, value] : reply.headers) {
            head += name + ": " + value + "\r\n";
            announced = announced || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
        }
        if (!announced)
            head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head + reply.body);
        socket->disconnectFromHost();
    }

    Handler m_handler;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QList<HttpRequest> m_requests;
};

} // namespace orvella::test
