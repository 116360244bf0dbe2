/*
 * Carries out document reads, queries, counts, batched writes and transactions as HTTP calls to
 * Firestore's REST API, and passes live listeners to a gRPC helper when an endpoint is configured.
 * Requests go through send(), which adds the token and picks the verb; post() also insists on a
 * 2xx status. The free functions turn the JSON replies into snapshots. The store can be destroyed
 * while a coroutine waits, so code after a co_await works from locals or first checks that m_alive
 * has not expired.
 */
#include "RestDocumentStore.h"

#include "GrpcListeners.h"
#include "HttpClient.h"
#include "QueryEncoder.h"
#include "RestError.h"
#include "WriteEncoder.h"
#include "cloud/JsonValueCodec.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

namespace orvella::cloud::firebase {

namespace {

QJsonDocument parseJson(const QByteArray &body)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw CloudError::internal(
            QStringLiteral("The server sent a reply that is not JSON: %1").arg(error.errorString()));
    return doc;
}

Timestamp decodeTime(const QJsonValue &value)
{
    Timestamp t;
    Timestamp::fromRfc3339(value.toString(), &t);
    return t;
}

// The `true` marks the document as existing; callers build the snapshot of a missing one
// themselves, with `false`. documentPath() throws for a name outside this database, so one such
// name fails the whole reply.
DocumentSnapshot decodeDocument(const QJsonObject &document, const ResourceNames &names)
{
    return {names.documentPath(document.value(QStringLiteral("name")).toString()), true,
            JsonValueCodec::decodeFields(document.value(QStringLiteral("fields")).toObject()),
            decodeTime(document.value(QStringLiteral("updateTime")))};
}

// The streamed methods answer with a JSON array of progress messages; an error ends the stream.
QJsonArray streamMessages(const QByteArray &body)
{
    const QJsonArray messages = parseJson(body).array();
    // A stream can fail after its HTTP status has gone out, so an error may sit inside a reply
    // that post() accepted. All messages are checked before the caller uses the first one, so no
    // partial result gets through.
    for (const QJsonValue &message : messages)
        if (message.toObject().contains(QStringLiteral("error")))
            throw RestError::fromReply(200, QJsonDocument(message.toObject()).toJson());
    return messages;
}

// The documents of a runQuery answer, in the order the server sent them.
QuerySnapshot queryResult(const QByteArray &body, const ResourceNames &names)
{
    QuerySnapshot result;
    // Some messages report only progress, such as a read time. Their `document` comes out as an
    // empty object and is skipped, so a query without matches ends as an empty snapshot.
    for (const QJsonValue &message : streamMessages(body)) {
        const QJsonObject document = message.toObject().value(QStringLiteral("document")).toObject();
        if (!document.isEmpty())
            result.append(decodeDocument(document, names));
    }
    return result;
}

} // namespace

// The names are built from m_options, not from the moved-from parameter. This relies on m_options
// being declared before m_names, and so initialised first.
RestDocumentStore::RestDocumentStore(RestStoreOptions options)
    : m_options(std::move(options)), m_names(m_options.projectId, m_options.databaseId),
      m_http(std::make_unique<HttpClient>(m_options.requestTimeout)), m_listeners(std::make_unique<QObject>())
{
    // The path added in url() begins with a slash, so all trailing slashes are removed here to
    // keep the join to a single one.
    while (m_options.baseUrl.endsWith(QLatin1Char('/')))
        m_options.baseUrl.chop(1);
    if (!m_options.listenEndpoint.isEmpty()) {
        ListenStreamOptions listen;
        listen.endpoint = m_options.listenEndpoint;
        listen.secure = m_options.listenTls;
        listen.names = m_names;
        // Captures the token source and the callback instead of `this`, so the stream can ask for
        // a token without touching the store. The token source is held as a plain pointer and must
        // outlive the listeners.
        listen.token = [idTokens = m_options.idTokens, accessToken = m_options.accessToken] {
            return bearerToken(idTokens, accessToken);
        };
        listen.initialBackoff = m_options.listenBackoff;
        m_grpcListeners = std::make_unique<GrpcListeners>(std::move(listen));
    }
}

RestDocumentStore::~RestDocumentStore()
{
    // Listeners first, so that the reads aborted below deliver nothing to their owners.
    m_grpcListeners.reset();
    // Destroying this context object cancels the timers that reportUnimplemented() started and
    // that have not fired yet.
    m_listeners.reset();
    // Has to happen in the body, because the members, m_http among them, are destroyed only after
    // it. A coroutine woken by an aborted request then finds its weak pointer expired and stops.
    m_alive.reset();
    // The HTTP client then aborts the requests under way, so that their coroutines end.
}

// Joins bytes that are already encoded and parses them as such, so an escaped id is not escaped
// twice. The method follows a colon: rooms, r1 with runQuery ends in /documents/rooms/r1:runQuery;
// an empty method leaves the plain resource URL.
QUrl RestDocumentStore::url(const QStringList &segments, QLatin1StringView method) const
{
    QByteArray encoded = m_options.baseUrl.toUtf8() + m_names.documentsUrlPath(segments);
    if (!method.isEmpty())
        encoded += ':' + QByteArray(method.data(), method.size());
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

// A null body makes a GET; any other body, even an empty one, makes a JSON POST. idTokens takes
// precedence over accessToken when both are set. The HTTP status is returned unjudged, so the
// caller has to check it.
QCoro::Task<RestDocumentStore::Reply> RestDocumentStore::send(QUrl url, QByteArray body)
{
    QNetworkRequest request(url);
    QString token;
    if (m_options.idTokens) {
        // Copied before the wait into the coroutine's own frame, so it can still be asked after
        // the store is gone. Without the check below, m_http would be used on a destroyed object.
        const std::weak_ptr<int> alive = m_alive;
        auto fetching = m_options.idTokens->idToken();
        token = co_await std::move(fetching);
        if (alive.expired())
            throw CloudError(ErrorCode::Cancelled, QStringLiteral("The request was cancelled."));
    } else if (m_options.accessToken) {
        token = m_options.accessToken();
    }
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QByteArray verb = QByteArrayLiteral("GET");
    if (!body.isNull()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        verb = QByteArrayLiteral("POST");
    }
    // From here on only locals: the store may be gone (its client then aborts the request).
    auto sending = m_http->send(std::move(request), std::move(verb), std::move(body));
    const HttpResponse response = co_await std::move(sending);
    co_return Reply{response.status, response.body};
}

QCoro::Task<QByteArray> RestDocumentStore::post(QUrl url, QByteArray body)
{
    const Reply reply = co_await send(std::move(url), std::move(body));
    // Integer division keeps the hundreds: 204 / 100 is 2 and passes, 404 / 100 is 4 and throws.
    if (reply.httpStatus / 100 != 2)
        throw RestError::fromReply(reply.httpStatus, reply.body);
    co_return reply.body;
}

QCoro::Task<DocumentSnapshot> RestDocumentStore::getDocument(DocumentPath path)
{
    if (!path.isValid())
        throw CloudError::invalidArgument(QStringLiteral("getDocument() needs a document path."));
    // Copied because decoding happens after the wait, when m_names may no longer exist.
    const ResourceNames names = m_names;
    // Uses send() instead of post(), since an unsuccessful status can be a proper answer here: the
    // document does not exist. The null body makes it a GET.
    const Reply reply = co_await send(url(path.segments()), QByteArray());
    if (reply.httpStatus / 100 != 2) {
        // The error body is parsed below with fromJson(), not parseJson(): an HTML 404 page then
        // merely counts as no object, and the mapped HTTP error is thrown instead of a complaint
        // about JSON.
        CloudError error = RestError::fromReply(reply.httpStatus, reply.body);
        // Only Firestore's own NOT_FOUND means a missing document; a bare 404 is a wrong URL.
        const bool firestoreNotFound =
            error.code() == ErrorCode::NotFound && QJsonDocument::fromJson(reply.body).isObject();
        if (firestoreNotFound)
            co_return DocumentSnapshot(std::move(path), false);
        throw error;
    }
    co_return decodeDocument(parseJson(reply.body).object(), names);
}

QCoro::Task<QuerySnapshot> RestDocumentStore::getQuery(Query query)
{
    // Comes before the encoding, because structuredQuery() requires a valid query.
    query.validate();
    const ResourceNames names = m_names;
    const QJsonObject request{
        {QStringLiteral("structuredQuery"), QueryEncoder::structuredQuery(query, names)}};
    // The request goes to the collection's parent, and the body names the collection:
    // rooms/r1/messages is posted to rooms/r1:runQuery with `messages` as collectionId.
    const QByteArray body =
        co_await post(url(QueryEncoder::parentSegments(query), QLatin1StringView("runQuery")),
                      QJsonDocument(request).toJson(QJsonDocument::Compact));
    co_return queryResult(body, names);
}

QCoro::Task<QuerySnapshot> RestDocumentStore::getCollectionGroup(QString collectionId)
{
    // A collection group is chosen by a single id, so a path such as rooms/r1/messages is refused
    // before anything is sent.
    if (collectionId.isEmpty() || collectionId.contains(QLatin1Char('/')))
        throw CloudError::invalidArgument(QStringLiteral("\"%1\" is not a collection id.").arg(collectionId));
    const ResourceNames names = m_names;
    // allDescendants, together with the documents root as parent, makes the query reach
    // collections of this id at every depth.
    const QJsonObject from{{QStringLiteral("collectionId"), collectionId},
                           {QStringLiteral("allDescendants"), true}};
    const QJsonObject request{
        {QStringLiteral("structuredQuery"), QJsonObject{{QStringLiteral("from"), QJsonArray{from}}}}};
    const QByteArray body = co_await post(url({}, QLatin1StringView("runQuery")),
                                          QJsonDocument(request).toJson(QJsonDocument::Compact));
    co_return queryResult(body, names);
}

QCoro::Task<std::int64_t> RestDocumentStore::count(Query query)
{
    query.validate();
    // The server returns the count under the alias given in the request, so both the request and
    // the lookup below use this one string.
    const QString alias = QStringLiteral("count");
    const QJsonObject aggregation{
        {QStringLiteral("structuredQuery"), QueryEncoder::structuredQuery(query, m_names)},
        {QStringLiteral("aggregations"), QJsonArray{QJsonObject{{QStringLiteral("alias"), alias},
                                                                {QStringLiteral("count"), QJsonObject()}}}}};
    const QJsonObject request{{QStringLiteral("structuredAggregationQuery"), aggregation}};
    const QByteArray body =
        co_await post(url(QueryEncoder::parentSegments(query), QLatin1StringView("runAggregationQuery")),
                      QJsonDocument(request).toJson(QJsonDocument::Compact));
    // Messages without a result yield empty objects and are passed over; the first one holding the
    // alias decides. If none does, the call fails instead of reporting zero.
    for (const QJsonValue &message : streamMessages(body)) {
        const QJsonObject fields = message.toObject()
                                       .value(QStringLiteral("result"))
                                       .toObject()
                                       .value(QStringLiteral("aggregateFields"))
                                       .toObject();
        if (fields.contains(alias))
            co_return JsonValueCodec::decode(fields.value(alias).toObject()).toInteger();
    }
    throw CloudError::internal(QStringLiteral("The server answered a count without a result."));
}

QCoro::Task<> RestDocumentStore::commit(WriteBatch batch)
{
    batch.validate();
    // Nothing to write means no request at all, unlike transactionCommit(), which has a server
    // transaction to end.
    if (batch.isEmpty())
        co_return;
    QJsonArray writes;
    for (const Write &write : batch.writes())
        writes.append(WriteEncoder::encode(write, m_names));
    const QJsonObject request{{QStringLiteral("writes"), writes}};
    co_await post(url({}, QLatin1StringView("commit")),
                  QJsonDocument(request).toJson(QJsonDocument::Compact));
}

// One attempt: reads within the server transaction; remembers whether one of them met contention.
class RestDocumentStore::RestTransaction final : public Transaction {
public:
    RestTransaction(RestDocumentStore &store, QByteArray id)
        : m_store(store), m_alive(store.m_alive), m_id(std::move(id))
    {
    }

    QCoro::Task<DocumentSnapshot> get(DocumentPath path) override
    {
        checkReadAllowed(path);
        // m_store is a plain reference, so it may be touched only after this check. The body can
        // have waited on something else since the transaction began.
        if (m_alive.expired())
            throw CloudError(ErrorCode::Cancelled, QStringLiteral("The store closed during a transaction."));
        auto reading = m_store.transactionGet(m_id, std::move(path));
        try {
            co_return co_await std::move(reading);
        } catch (const CloudError &error) {
            // runTransaction() reads this flag, not the exception type, so a body that replaces
            // the error with one of its own still gets another attempt.
            if (error.code() == ErrorCode::Aborted)
                m_contended = true;
            throw;
        }
    }

    bool contended() const { return m_contended; }

private:
    RestDocumentStore &m_store;
    std::weak_ptr<int> m_alive;
    QByteArray m_id;
    bool m_contended = false;
};

QCoro::Task<QByteArray> RestDocumentStore::beginTransaction(QByteArray retrying)
{
    QJsonObject readWrite;
    // Empty on the first attempt; later it is the id of the attempt that met contention.
    if (!retrying.isEmpty())
        readWrite.insert(QStringLiteral("retryTransaction"), QString::fromLatin1(retrying));
    const QJsonObject request{
        {QStringLiteral("options"), QJsonObject{{QStringLiteral("readWrite"), readWrite}}}};
    auto posting = post(url({}, QLatin1StringView("beginTransaction")),
                        QJsonDocument(request).toJson(QJsonDocument::Compact));
    const QByteArray body = co_await std::move(posting);
    const QString id = parseJson(body).object().value(QStringLiteral("transaction")).toString();
    // toString() gives an empty string for a missing or non-text value, so this catches both.
    if (id.isEmpty())
        throw CloudError::internal(QStringLiteral("The server began a transaction without an id."));
    // The id is base64 text and is sent back exactly as received, so the Latin-1 conversions lose
    // nothing.
    co_return id.toLatin1();
}

QCoro::Task<DocumentSnapshot> RestDocumentStore::transactionGet(QByteArray transaction, DocumentPath path)
{
    const ResourceNames names = m_names;
    // A batch of one document; the transaction id is what makes the read part of the server
    // transaction.
    const QJsonObject request{{QStringLiteral("documents"), QJsonArray{names.documentName(path)}},
                              {QStringLiteral("transaction"), QString::fromLatin1(transaction)}};
    auto posting =
        post(url({}, QLatin1StringView("batchGet")), QJsonDocument(request).toJson(QJsonDocument::Compact));
    const QByteArray body = co_await std::move(posting);
    // Only one document was asked for, so the first `found` or `missing` message settles the
    // answer, and messages with neither are skipped.
    for (const QJsonValue &message : streamMessages(body)) {
        const QJsonObject object = message.toObject();
        if (object.contains(QStringLiteral("found")))
            co_return decodeDocument(object.value(QStringLiteral("found")).toObject(), names);
        if (object.contains(QStringLiteral("missing")))
            co_return DocumentSnapshot(std::move(path), false);
    }
    throw CloudError::internal(QStringLiteral("The server answered a read without the document."));
}

QCoro::Task<> RestDocumentStore::transactionCommit(QByteArray transaction, WriteBatch batch)
{
    batch.validate();
    // May stay empty: a transaction that only read is committed too, which ends it on the server.
    QJsonArray writes;
    for (const Write &write : batch.writes())
        writes.append(WriteEncoder::encode(write, m_names));
    const QJsonObject request{{QStringLiteral("writes"), writes},
                              {QStringLiteral("transaction"), QString::fromLatin1(transaction)}};
    auto posting =
        post(url({}, QLatin1StringView("commit")), QJsonDocument(request).toJson(QJsonDocument::Compact));
    co_await std::move(posting);
}

QCoro::Task<> RestDocumentStore::rollback(QByteArray transaction)
{
    const QJsonObject request{{QStringLiteral("transaction"), QString::fromLatin1(transaction)}};
    auto posting =
        post(url({}, QLatin1StringView("rollback")), QJsonDocument(request).toJson(QJsonDocument::Compact));
    co_await std::move(posting);
}

// Each round begins a server transaction, runs the body and commits. Success returns, contention
// starts another round, and any other failure of the body or the commit is rethrown after a
// rollback. Errors from beginTransaction() are not caught and end the call at once. The body can
// run up to maxAttempts times, so whatever it does outside the transaction may be repeated.
QCoro::Task<> RestDocumentStore::runTransaction(TransactionBody body, int maxAttempts)
{
    if (!body || maxAttempts < 1)
        throw CloudError::invalidArgument(
            QStringLiteral("A transaction needs a body and at least one attempt."));
    // Taken before the first wait. The check has to follow each wait after which the loop uses the
    // store again.
    const std::weak_ptr<int> alive = m_alive;
    const auto checkAlive = [&alive] {
        if (alive.expired())
            throw CloudError(ErrorCode::Cancelled, QStringLiteral("The store closed during a transaction."));
    };
    QByteArray previous;
    for (int attempt = 1;; ++attempt) {
        if (attempt > 1) {
            // Backs off 25, 50, 100 ... ms (at most 2 s), with jitter, as Firestore's clients do.
            const int base = std::min(2000, 25 << std::min(attempt - 2, 7));
            // The jitter adds 0 to base - 1 ms: attempt 2 waits 25 to 49 ms, and attempt 5, with
            // base 25 << 3 = 200, waits 200 to 399 ms. The cap applies to the base alone: from
            // attempt 9 on, 25 << 7 = 3200 is cut to 2000, and the wait is 2000 to 3999 ms.
            // Limiting the shift to 7 keeps it from overflowing.
            auto waiting =
                QCoro::sleepFor(std::chrono::milliseconds(base + QRandomGenerator::global()->bounded(base)));
            co_await std::move(waiting);
            checkAlive();
        }
        auto beginning = beginTransaction(previous);
        const QByteArray id = co_await std::move(beginning);
        checkAlive();

        // The body, then the commit; `failure` is what ends the transaction for good.
        RestTransaction transaction(*this, id);
        // Like the transaction object above, these start afresh in each round, so neither writes
        // nor contention carry over from an earlier attempt.
        std::exception_ptr failure;
        bool contention = false;
        // Calling the body and waiting for it are both inside the try, so an exception thrown
        // before it returns its task is caught as well.
        try {
            auto running = body(transaction);
            co_await std::move(running);
        } catch (...) {
            // Kept for later because C++ does not allow co_await inside a catch handler, and the
            // rollback has to be awaited.
            failure = std::current_exception();
        }
        // Comes before the failure is looked at: with the store gone no rollback can be sent, and
        // the caller gets `cancelled` whatever the body threw.
        checkAlive();
        if (failure && transaction.contended()) {
            // A read met contention: the server has ended this attempt already.
            failure = nullptr;
            contention = true;
        }
        if (!failure && !contention) {
            auto committing = transactionCommit(id, transaction.writes());
            try {
                co_await std::move(committing);
                co_return;
            } catch (const CloudError &error) {
                // Aborted from the commit is contention and leads to a retry; another code would
                // most likely come back the same, so it ends the transaction.
                if (error.code() == ErrorCode::Aborted)
                    contention = true;
                else
                    failure = std::current_exception(); // invalid writes, say
            }
            checkAlive();
        }
        if (failure) {
            // Frees the documents the attempt locked; the body's own failure is the one to report.
            auto ending = rollback(id);
            // Only a CloudError from the rollback is dropped. The original failure is held in a
            // local, so nothing after this wait needs the store and no further check follows.
            try {
                co_await std::move(ending);
            } catch (const CloudError &) {
            }
            std::rethrow_exception(failure);
        }
        // Only contention leads here, since success has returned and failures have been rethrown.
        // The test stands before the next backoff, so five attempts wait four times at most.
        if (attempt >= maxAttempts)
            throw CloudError(ErrorCode::Aborted,
                             QStringLiteral("The transaction gave up after %1 attempts: documents it read "
                                            "kept changing.")
                                 .arg(maxAttempts));
        // Passed to the next beginTransaction() as the transaction being retried.
        previous = id;
    }
}

// Static, with its inputs taken by value, so it can run or resume without a store. It prefers the
// ID token over accessToken in the same way as send(), and the two should stay in step.
QCoro::Task<QString> RestDocumentStore::bearerToken(IdTokenSource *idTokens,
                                                    std::function<QString()> accessToken)
{
    if (idTokens) {
        auto fetching = idTokens->idToken();
        co_return co_await std::move(fetching);
    }
    co_return accessToken ? accessToken() : QString();
}

ListenerRegistration RestDocumentStore::listenQuery(Query query, QuerySnapshotHandler onNext,
                                                    ErrorHandler onError)
{
    // Null when the options named no listenEndpoint, as the constructor creates it only then.
    if (m_grpcListeners)
        return m_grpcListeners->listenQuery(std::move(query), std::move(onNext), std::move(onError));
    return reportUnimplemented(std::move(onError), QStringLiteral("Live query %1").arg(query.debugString()));
}

ListenerRegistration RestDocumentStore::listenDocument(DocumentPath path, DocumentSnapshotHandler onNext,
                                                       ErrorHandler onError)
{
    if (m_grpcListeners)
        return m_grpcListeners->listenDocument(std::move(path), std::move(onNext), std::move(onError));
    return reportUnimplemented(std::move(onError), QStringLiteral("Live document %1").arg(path.toString()));
}

ListenerRegistration RestDocumentStore::reportUnimplemented(ErrorHandler onError, const QString &what)
{
    // Live results need Firestore's streaming Listen protocol, which the REST API does not have;
    // a store given no Listen endpoint says so the way any listener fails: once, later, through
    // onError.
    auto active = std::make_shared<bool>(true);
    // Fires from the event loop, after the caller has received its registration and had the chance
    // to cancel. With m_listeners as context, the report is dropped if the store is destroyed
    // first.
    QTimer::singleShot(0, m_listeners.get(), [active, onError = std::move(onError), what] {
        if (*active && onError)
            onError(CloudError(
                ErrorCode::Unimplemented,
                what + QStringLiteral(" needs a Listen endpoint, which this store was not given.")));
    });
    // The registration and the timer share the flag, so cancelling still has valid memory to write
    // to after the timer has fired or the store has gone.
    return ListenerRegistration([active] { *active = false; });
}

} // namespace orvella::cloud::firebase
