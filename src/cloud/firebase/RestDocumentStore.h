#pragma once

#include "IdTokenSource.h"
#include "ResourceNames.h"
#include "cloud/DocumentStore.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QUrl;

namespace orvella::cloud::firebase {

class GrpcListeners;
class HttpClient;

// Production Firestore's gRPC service, for the Listen stream.
inline const QString firestoreListenEndpoint = QStringLiteral("firestore.googleapis.com:443");

struct RestStoreOptions {
    QString baseUrl =
        QStringLiteral("https://firestore.googleapis.com"); // or the emulator's http://127.0.0.1:PORT
    QString projectId;
    QString databaseId = QStringLiteral("(default)");
    // The OAuth bearer token for each request ("owner" for the emulator); empty sends none.
    std::function<QString()> accessToken;
    // When set, the signed-in account's ID token is the bearer token instead (awaited per request,
    // so that it is refreshed in time). It must outlive the store.
    IdTokenSource *idTokens = nullptr;
    std::chrono::milliseconds requestTimeout{60'000}; // for the whole exchange; then deadline-exceeded
    // HOST:PORT of Firestore's gRPC service, whose Listen stream carries the live listeners
    // ("firestore.googleapis.com:443" with TLS, an emulator's "127.0.0.1:PORT" without).
    QString listenEndpoint;
    bool listenTls = true;
    std::chrono::milliseconds listenBackoff{1'000}; // the first wait before reconnecting
};

// The document store over Cloud Firestore's REST API (v1), with live listeners over the gRPC
// Listen stream (REST has no streaming Listen); without a Listen endpoint they report
// `unimplemented`.
// Operations still in flight when the store is destroyed fail with `cancelled`.
class RestDocumentStore final : public DocumentStore {
public:
    explicit RestDocumentStore(RestStoreOptions options);
    ~RestDocumentStore() override;
    RestDocumentStore(const RestDocumentStore &) = delete;
    RestDocumentStore &operator=(const RestDocumentStore &) = delete;

    const ResourceNames &names() const { return m_names; }

    QCoro::Task<DocumentSnapshot> getDocument(DocumentPath path) override;
    QCoro::Task<QuerySnapshot> getQuery(Query query) override;
    QCoro::Task<std::int64_t> count(Query query) override;
    // Every document of every collection with this id, wherever it hangs (a collection group query,
    // for administrative tools: it finds subcollection documents whose parent no longer exists).
    QCoro::Task<QuerySnapshot> getCollectionGroup(QString collectionId);
    QCoro::Task<> commit(WriteBatch batch) override;
    // Each attempt is a server transaction (documents:beginTransaction, then documents:batchGet and
    // documents:commit with its id); ABORTED from a read or the commit starts another attempt,
    // after a short backoff, naming the previous one (retryTransaction). A body failure rolls the
    // attempt back (documents:rollback).
    QCoro::Task<> runTransaction(TransactionBody body, int maxAttempts = 5) override;
    ListenerRegistration listenQuery(Query query, QuerySnapshotHandler onNext, ErrorHandler onError) override;
    ListenerRegistration listenDocument(DocumentPath path, DocumentSnapshotHandler onNext,
                                        ErrorHandler onError) override;

private:
    class RestTransaction;
    struct Reply {
        int httpStatus = 0;
        QByteArray body;
    };
    QUrl url(const QStringList &segments, QLatin1StringView method = {}) const;
    QCoro::Task<Reply> send(QUrl url, QByteArray body);
    QCoro::Task<QByteArray> post(QUrl url, QByteArray body);
    ListenerRegistration reportUnimplemented(ErrorHandler onError, const QString &what);
    QCoro::Task<QByteArray> beginTransaction(QByteArray retrying);
    QCoro::Task<DocumentSnapshot> transactionGet(QByteArray transaction, DocumentPath path);
    QCoro::Task<> transactionCommit(QByteArray transaction, WriteBatch batch);
    QCoro::Task<> rollback(QByteArray transaction);
    static QCoro::Task<QString> bearerToken(IdTokenSource *idTokens, std::function<QString()> accessToken);

    RestStoreOptions m_options;
    ResourceNames m_names;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<QObject> m_listeners; // context of the listeners' later error reports
    std::unique_ptr<GrpcListeners> m_grpcListeners;
    // Expires when the store is destroyed: how a transaction learns, after a wait, that it is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace orvella::cloud::firebase
