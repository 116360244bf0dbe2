#pragma once

#include "IdTokenSource.h"
#include "cloud/ObjectStorage.h"

#include <QUrl>
#include <chrono>
#include <memory>

class QIODevice;

namespace orvella::cloud::firebase {

class HttpClient;
struct HttpResponse;

struct FirebaseStorageOptions {
    QString baseUrl = QStringLiteral("https://firebasestorage.googleapis.com"); // or a stand-in's
    QString bucket;                                                             // "project.appspot.com"
    IdTokenSource *idTokens = nullptr; // the signed-in account's; must outlive the storage
    // "Firebase" for an account's ID token; "Bearer" for an administrator's OAuth access token.
    QByteArray tokenScheme = "Firebase";
    std::chrono::milliseconds requestTimeout{60'000}; // per request (per chunk for large uploads)
    // Larger uploads go through a resumable session in chunks (a multiple of 256 KiB).
    qint64 resumableThreshold = 256 * 1024;
    qint64 chunkSize = 4 * 256 * 1024;
};

// Cloud Storage for Firebase over its REST API (v0): multipart uploads for small objects, resumable
// sessions in chunks for large ones (progress per chunk, cancellation between chunks), download
// addresses with the object's download token, deletion by path or by download address, listing.
// Requests carry the ID token as "Authorization: Firebase <token>"; the storage rules decide.
class FirebaseStorage final : public ObjectStorage {
public:
    explicit FirebaseStorage(FirebaseStorageOptions options);
    ~FirebaseStorage() override;

    QCoro::Task<> putData(QString path, QByteArray data, QString contentType,
                          ProgressHandler onProgress) override;
    QCoro::Task<> putFile(QString path, QString localFileName, QString contentType,
                          ProgressHandler onProgress) override;
    QCoro::Task<> putFileCancellable(QString path, QString localFileName, QString contentType,
                                     ProgressHandler onProgress, UploadCancellation cancellation) override;
    QCoro::Task<QString> downloadUrl(QString path) override;
    QCoro::Task<QByteArray> getData(QString path) override;
    QCoro::Task<> remove(QString path) override;
    QCoro::Task<> removeByUrl(QString downloadUrl) override;
    QCoro::Task<QStringList> list(QString prefix) override;

    // The object path a download address of this bucket names; throws invalid-argument for any
    // other address.
    QString pathOfUrl(const QString &downloadUrl) const;

private:
    QUrl objectUrl(const QString &path) const;
    QUrl bucketUrl() const;
    QCoro::Task<HttpResponse> send(QUrl url, QByteArray verb, QList<QPair<QByteArray, QByteArray>> headers,
                                   QByteArray body = {}, std::function<void(qint64, qint64)> onUpload = {});
    QCoro::Task<> upload(QString path, std::shared_ptr<QIODevice> source, QString contentType,
                         ProgressHandler onProgress, UploadCancellation cancellation);
    QCoro::Task<> uploadMultipart(QString path, QByteArray data, QString contentType,
                                  ProgressHandler onProgress);
    QCoro::Task<> uploadResumable(QString path, std::shared_ptr<QIODevice> source, QString contentType,
                                  ProgressHandler onProgress, UploadCancellation cancellation);

    FirebaseStorageOptions m_options;
    QUrl m_base;
    std::unique_ptr<HttpClient> m_http;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orvella::cloud::firebase
