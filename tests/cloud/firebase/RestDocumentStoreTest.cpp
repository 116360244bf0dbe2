#include "cloud/firebase/RestDocumentStore.h"

#include "support/Await.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace orvella::cloud;
using orvella::cloud::firebase::RestDocumentStore;
using orvella::cloud::firebase::RestStoreOptions;

namespace {

// A loopback HTTP server that answers every request with one canned reply and keeps the
// last request it saw.
class CannedServer {
public:
    CannedServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    void answer(int status, QByteArray body)
    {
        m_status = status;
        m_body = std::move(body);
    }
    QString baseUrl() const { return u"http://127.0.0.1:%1"_s.arg(m_server.serverPort()); }
    const QByteArray &lastRequest() const { return m_request; }

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        const qsizetype headerEnd = pending.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray &line : pending.left(headerEnd).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (pending.size() < headerEnd + 4 + length)
            return;
        m_request = pending;
        m_pending.remove(socket);
        socket->write("HTTP/1.1 " + QByteArray::number(m_status) +
                      " X\r\nContent-Type: application/json\r\n" + "Content-Length: " +
                      QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
    int m_status = 200;
    QByteArray m_body;
    QByteArray m_request;
};

std::unique_ptr<RestDocumentStore>
storeAt(const QString &baseUrl, std::chrono::milliseconds timeout = std::chrono::milliseconds(10'000))
{
    RestStoreOptions options;
    options.baseUrl = baseUrl;
    options.requestTimeout = timeout;
    options.projectId = u"p"_s;
    options.accessToken = [] { return u"token-1"_s; };
    return std::make_unique<RestDocumentStore>(std::move(options));
}

template <typename T> QString errorCode(QCoro::Task<T> &&task)
{
    try {
        await(std::move(task));
    } catch (const CloudError &error) {
        return error.code();
    }
    return {};
}

} // namespace

TEST(RestDocumentStore, SendsTokenAndEncodedResourcePaths)
{
    CannedServer server;
    const auto store = storeAt(server.baseUrl());

    server.answer(
        200,
        R"({"name":"projects/p/databases/(default)/documents/c/a b?#","fields":{"v":{"integerValue":"7"}},)"
        R"("updateTime":"2026-01-01T00:00:00Z"})");
    const DocumentSnapshot document = await(store->getDocument(DocumentPath::parse(u"c/a b?#"_s)));
    EXPECT_TRUE(server.lastRequest().startsWith(
        "GET /v1/projects/p/databases/(default)/documents/c/a%20b%3F%23 HTTP/1.1\r\n"))
        << server.lastRequest().toStdString();
    EXPECT_TRUE(server.lastRequest().contains("\r\nAuthorization: Bearer token-1\r\n"));
    EXPECT_TRUE(document.exists());
    EXPECT_EQ(document.id(), u"a b?#"_s);
    EXPECT_EQ(document.value(u"v"_s), Value(7));

    server.answer(200, R"([{"readTime":"2026-01-01T00:00:00Z"}])");
    const Query query =
        Query(CollectionPath::parse(u"s/x/tx"_s)).where(u"n"_s, FilterOp::Equal, nullptr).limit(3);
    EXPECT_TRUE(await(store->getQuery(query)).isEmpty());
    const QByteArray &request = server.lastRequest();
    EXPECT_TRUE(
        request.startsWith("POST /v1/projects/p/databases/(default)/documents/s/x:runQuery HTTP/1.1\r\n"));
    const QJsonObject structured = QJsonDocument::fromJson(request.mid(request.indexOf("\r\n\r\n") + 4))
                                       .object()
                                       .value(u"structuredQuery"_s)
                                       .toObject();
    EXPECT_EQ(QJsonDocument(structured).toJson(QJsonDocument::Compact),
              QByteArray(R"({"from":[{"collectionId":"tx"}],"limit":3,)"
                         R"("where":{"unaryFilter":{"field":{"fieldPath":"n"},"op":"IS_NULL"}}})"));
}

TEST(RestDocumentStore, MapsErrorRepliesToCloudErrorCodes)
{
    CannedServer server;
    const auto store = storeAt(server.baseUrl());
    const Query query(CollectionPath::parse(u"c"_s));
    const QList<std::tuple<int, QByteArray, QString>> cases{
        {400,
         R"({"error":{"code":400,"message":"The query requires an index.","status":"FAILED_PRECONDITION"}})",
         ErrorCode::FailedPrecondition},
        {409, R"({"error":{"code":409,"message":"exists","status":"ALREADY_EXISTS"}})",
         ErrorCode::AlreadyExists},
        {403, R"({"error":{"code":403,"message":"no","status":"PERMISSION_DENIED"}})",
         ErrorCode::PermissionDenied},
        {200, R"([{"error":{"code":400,"message":"bad","status":"INVALID_ARGUMENT"}}])",
         ErrorCode::InvalidArgument},
        {503, "upstream connect error", ErrorCode::Unavailable},
        {401, "", ErrorCode::Unauthenticated},
        {200, "not json", ErrorCode::Internal},
    };
    for (const auto &[status, body, code] : cases) {
        server.answer(status, body);
        EXPECT_EQ(errorCode(store->getQuery(query)), code) << body.toStdString();
    }
}

// The signed-in account's ID token, asked for at each request; signed out, no header at all.
TEST(RestDocumentStore, SendsTheAccountsIdTokenWhenOneIsSignedIn)
{
    class Tokens final : public orvella::cloud::firebase::IdTokenSource {
    public:
        QString current;
        QCoro::Task<QString> idToken() override { co_return current; }
    } tokens;
    CannedServer server;
    RestStoreOptions options;
    options.baseUrl = server.baseUrl();
    options.projectId = u"p"_s;
    options.accessToken = [] { return u"owner"_s; };
    options.idTokens = &tokens;
    RestDocumentStore store(std::move(options));
    server.answer(404, R"({"error":{"code":404,"message":"Document not found.","status":"NOT_FOUND"}})");

    tokens.current = u"id-token-1"_s;
    await(store.getDocument(DocumentPath::parse(u"c/d"_s)));
    EXPECT_TRUE(server.lastRequest().contains("\r\nAuthorization: Bearer id-token-1\r\n"));
    tokens.current.clear();
    await(store.getDocument(DocumentPath::parse(u"c/d"_s)));
    EXPECT_FALSE(server.lastRequest().contains("Authorization:")) << server.lastRequest().toStdString();
}

// A Firestore NOT_FOUND is a missing document; a 404 from anything else is an error.
TEST(RestDocumentStore, MissingDocumentIsNotAWrongUrl)
{
    CannedServer server;
    const auto store = storeAt(server.baseUrl());
    server.answer(404, R"({"error":{"code":404,"message":"Document not found.","status":"NOT_FOUND"}})");
    const DocumentSnapshot missing = await(store->getDocument(DocumentPath::parse(u"c/d"_s)));
    EXPECT_FALSE(missing.exists());
    EXPECT_EQ(missing.path(), DocumentPath::parse(u"c/d"_s));
    server.answer(404, "Not Found");
    EXPECT_EQ(errorCode(store->getDocument(DocumentPath::parse(u"c/d"_s))), ErrorCode::NotFound);
}

TEST(RestDocumentStore, NetworkFailureIsUnavailable)
{
    quint16 port = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    const auto store = storeAt(u"http://127.0.0.1:%1"_s.arg(port));
    EXPECT_EQ(errorCode(store->getDocument(DocumentPath::parse(u"c/d"_s))), ErrorCode::Unavailable);
    EXPECT_EQ(errorCode(store->set(DocumentPath::parse(u"c/d"_s), {{u"v"_s, 1}})), ErrorCode::Unavailable);
}

// Without a Listen endpoint there are no live results: listeners fail once, after the call
// returns, unless dropped.
TEST(RestDocumentStore, ListenersReportUnimplementedLater)
{
    const auto store = storeAt(u"http://127.0.0.1:9"_s);
    QStringList errors;
    const ListenerRegistration query = store->listenQuery(
        Query(CollectionPath::parse(u"c"_s)),
        [](const QuerySnapshot &) { ADD_FAILURE() << "no snapshot expected"; },
        [&](const CloudError &error) { errors << error.code(); });
    ListenerRegistration dropped = store->listenDocument(
        DocumentPath::parse(u"c/d"_s),
        [](const DocumentSnapshot &) { ADD_FAILURE() << "no snapshot expected"; },
        [&](const CloudError &error) { errors << u"dropped: "_s + error.code(); });
    EXPECT_TRUE(errors.isEmpty());
    dropped.reset();
    QElapsedTimer waited;
    waited.start();
    while (errors.isEmpty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    EXPECT_EQ(errors, QStringList{u"unimplemented"_s});
}

TEST(RestDocumentStore, SilentServerIsDeadlineExceeded)
{
    QTcpServer silent; // accepts, never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const auto store =
        storeAt(u"http://127.0.0.1:%1"_s.arg(silent.serverPort()), std::chrono::milliseconds(300));
    EXPECT_EQ(errorCode(store->count(Query(CollectionPath::parse(u"c"_s)))), ErrorCode::DeadlineExceeded);
}

// Requests still in flight when the store goes end with `cancelled` instead of never.
TEST(RestDocumentStore, DestroyingTheStoreCancelsRequestsInFlight)
{
    QTcpServer silent; // accepts, never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    auto store = storeAt(u"http://127.0.0.1:%1"_s.arg(silent.serverPort()));
    auto pending = store->getDocument(DocumentPath::parse(u"c/d"_s));
    QElapsedTimer waited;
    waited.start();
    while (!silent.hasPendingConnections() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    store.reset();
    EXPECT_EQ(errorCode(std::move(pending)), ErrorCode::Cancelled);
}
