/*
 * Checks how a Firestore REST client builds its HTTP requests and turns replies, timeouts and lost
 * connections into snapshots or error codes. Tests that need a reply set one on a canned loopback
 * server, make a call on the store, wait for it, then look at the result and at the raw bytes the
 * server received. Tests of a dead or silent peer use a bare QTcpServer instead. Order matters
 * throughout: the reply must be set before the call that is to get it, and the recorded request is
 * read after that call has finished.
 */
#include "cloud/firebase/RestDocumentStore.h"

#include "LoopbackServer.h"
#include "support/Await.h"
#include "support/ErrorCode.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace orvella::cloud;
using orvella::cloud::firebase::RestDocumentStore;
using orvella::cloud::firebase::RestStoreOptions;
using orvella::test::HttpReply;
using orvella::test::HttpRequest;
using orvella::test::LoopbackServer;

namespace {

// Answers every request with one canned reply; keeps what it was asked.
class CannedServer {
public:
    // Stays in force for later requests until the next call replaces it, so one reply can serve
    // several calls.
    void answer(int status, QByteArray body) { m_reply = {status, std::move(body)}; }
    QString baseUrl() const { return m_server.baseUrl(); }
    QByteArray lastRequest() const
    {
        // Empty before the first request, so a test whose store sent nothing fails on its text
        // comparison instead of reading past an empty list.
        return m_server.requests().isEmpty() ? QByteArray() : m_server.requests().last().raw;
    }

private:
    HttpReply m_reply;
    // Declared after m_reply so that the reply exists before the server can ask for it and
    // outlives the server on destruction. The handler captures this and reads m_reply at each
    // request, which is how a later answer() takes effect.
    LoopbackServer m_server{[this](const HttpRequest &) { return m_reply; }};
};

std::unique_ptr<RestDocumentStore>
storeAt(const QString &baseUrl, std::chrono::milliseconds timeout = std::chrono::milliseconds(10'000))
{
    RestStoreOptions options;
    options.baseUrl = baseUrl;
    options.requestTimeout = timeout;
    // Shows up in the expected URLs as projects/p.
    options.projectId = u"p"_s;
    options.accessToken = [] { return u"token-1"_s; };
    return std::make_unique<RestDocumentStore>(std::move(options));
}

} // namespace

TEST(RestDocumentStore, SendsTokenAndEncodedResourcePaths)
{
    CannedServer server;
    const auto store = storeAt(server.baseUrl());

    // The document id holds a space, a question mark and a hash. Left raw in the URL, the last two
    // would start a query string and a fragment, so the request line must carry a%20b%3F%23 while
    // the snapshot still reports the plain id.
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
    // Firestore's JSON writes integers as strings, so "7" has to come back as a number.
    EXPECT_EQ(document.value(u"v"_s), Value(7));

    // A query reply is an array, and an element with only a readTime carries no document, so the
    // result must be empty rather than hold one blank entry.
    server.answer(200, R"([{"readTime":"2026-01-01T00:00:00Z"}])");
    // The path splits in two: the parent s/x goes into the URL and the last segment, tx, into the
    // body's "from". Equality with null has to be sent as the unary filter IS_NULL.
    const Query query =
        Query(CollectionPath::parse(u"s/x/tx"_s)).where(u"n"_s, FilterOp::Equal, nullptr).limit(3);
    EXPECT_TRUE(await(store->getQuery(query)).isEmpty());
    const QByteArray &request = server.lastRequest();
    EXPECT_TRUE(
        request.startsWith("POST /v1/projects/p/databases/(default)/documents/s/x:runQuery HTTP/1.1\r\n"));
    // The body starts after the blank line that ends the headers; the 4 skips that "\r\n\r\n".
    const QJsonObject structured = QJsonDocument::fromJson(request.mid(request.indexOf("\r\n\r\n") + 4))
                                       .object()
                                       .value(u"structuredQuery"_s)
                                       .toObject();
    // QJsonObject keeps its keys sorted, so the compact text is stable and can be compared whole,
    // whatever order the store wrote them in.
    EXPECT_EQ(QJsonDocument(structured).toJson(QJsonDocument::Compact),
              QByteArray(R"({"from":[{"collectionId":"tx"}],"limit":3,)"
                         R"("where":{"unaryFilter":{"field":{"fieldPath":"n"},"op":"IS_NULL"}}})"));
}

TEST(RestDocumentStore, MapsErrorRepliesToCloudErrorCodes)
{
    CannedServer server;
    const auto store = storeAt(server.baseUrl());
    const Query query(CollectionPath::parse(u"c"_s));
    // With a Firestore error body, its status text picks the code: two rows both carry 400 there
    // but expect different results. The fourth row puts the error inside a 200 reply, so HTTP
    // success alone proves nothing. Without such a body the HTTP status decides, as for 503 and
    // 401, and a 200 that isn't JSON counts as internal.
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
        EXPECT_EQ(errorCodeOf(store->getQuery(query)), code) << body.toStdString();
    }
}

// The signed-in account's ID token, asked for at each request; signed out, no header at all.
TEST(RestDocumentStore, SendsTheAccountsIdTokenWhenOneIsSignedIn)
{
    // Declared before the store, which keeps a pointer to it, so it is destroyed after the store.
    class Tokens final : public orvella::cloud::firebase::IdTokenSource {
    public:
        QString current;
        QCoro::Task<QString> idToken() override { co_return current; }
    } tokens;
    CannedServer server;
    RestStoreOptions options;
    options.baseUrl = server.baseUrl();
    options.projectId = u"p"_s;
    // Set as well to show that idTokens wins: "owner" must not appear, not even as a fallback once
    // the account's token is empty.
    options.accessToken = [] { return u"owner"_s; };
    options.idTokens = &tokens;
    RestDocumentStore store(std::move(options));
    // This reply reads as a missing document, so both calls below finish without an error and only
    // their headers matter.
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
    // The reply names no document, so the path can only come from the request.
    EXPECT_EQ(missing.path(), DocumentPath::parse(u"c/d"_s));
    server.answer(404, "Not Found");
    EXPECT_EQ(errorCodeOf(store->getDocument(DocumentPath::parse(u"c/d"_s))), ErrorCode::NotFound);
}

TEST(RestDocumentStore, NetworkFailureIsUnavailable)
{
    // Listening on port 0 lets the system pick a free port. The inner scope then closes the
    // socket, leaving a port number where connections are refused.
    quint16 port = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    const auto store = storeAt(u"http://127.0.0.1:%1"_s.arg(port));
    EXPECT_EQ(errorCodeOf(store->getDocument(DocumentPath::parse(u"c/d"_s))), ErrorCode::Unavailable);
    EXPECT_EQ(errorCodeOf(store->set(DocumentPath::parse(u"c/d"_s), {{u"v"_s, 1}})), ErrorCode::Unavailable);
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
    // The event loop has not run yet, so an entry here would mean a callback was called from
    // inside listenQuery or listenDocument.
    EXPECT_TRUE(errors.isEmpty());
    // Dropped before events are processed, while its error is still to come. If it were delivered
    // anyway, the "dropped: " prefix would show it in the final comparison.
    dropped.reset();
    QElapsedTimer waited;
    waited.start();
    while (errors.isEmpty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // One more pass after the first error, giving a repeated or dropped listener's error the
    // chance to arrive and fail the exact match.
    QCoreApplication::processEvents();
    EXPECT_EQ(errors, QStringList{u"unimplemented"_s});
}

TEST(RestDocumentStore, SilentServerIsDeadlineExceeded)
{
    QTcpServer silent; // accepts, never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // The short timeout replaces the 10 second default, so the deadline passes quickly.
    const auto store =
        storeAt(u"http://127.0.0.1:%1"_s.arg(silent.serverPort()), std::chrono::milliseconds(300));
    EXPECT_EQ(errorCodeOf(store->count(Query(CollectionPath::parse(u"c"_s)))), ErrorCode::DeadlineExceeded);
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
    // Waits until the connection has reached the server, so that the store is destroyed with a
    // request under way. The 5 second limit stays below the store's 10 second timeout, which would
    // otherwise end the call with a different code.
    while (!silent.hasPendingConnections() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    store.reset();
    // The task is waited on after its store is gone, so it must finish without it.
    EXPECT_EQ(errorCodeOf(std::move(pending)), ErrorCode::Cancelled);
}
