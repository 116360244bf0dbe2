#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

namespace orvella::cloud {

struct TransferProgress {
    qint64 bytesTransferred = 0;
    qint64 totalBytes = 0;
};
using ProgressHandler = std::function<void(const TransferProgress &)>;

// Lets whoever started an upload stop it. Copies share one flag; the storage reads it from any
// thread.
class UploadCancellation {
public:
    void cancel() { m_cancelled->store(true); }
    bool isCancelled() const { return m_cancelled->load(); }

private:
    std::shared_ptr<std::atomic_bool> m_cancelled = std::make_shared<std::atomic_bool>(false);
};

// File storage (Cloud Storage for Firebase). Object paths are "/"-separated, like
// "school_uploads/ABC/photo.jpg"; a path that could leave its bucket is invalid-argument.
class ObjectStorage {
public:
    virtual ~ObjectStorage() = default;

    virtual QCoro::Task<> putData(QString path, QByteArray data, QString contentType,
                                  ProgressHandler onProgress) = 0;
    virtual QCoro::Task<> putFile(QString path, QString localFileName, QString contentType,
                                  ProgressHandler onProgress) = 0;
    // Like putFile, but ends with `cancelled` once the cancellation is set, leaving no object, and
    // only after it stopped reading the file. The default waits for the whole upload and removes
    // what it wrote; storages that can stop sooner override it.
    virtual QCoro::Task<> putFileCancellable(QString path, QString localFileName, QString contentType,
                                             ProgressHandler onProgress, UploadCancellation cancellation);
    virtual QCoro::Task<QString> downloadUrl(QString path) = 0; // not-found when missing
    virtual QCoro::Task<QByteArray> getData(QString path) = 0;  // not-found when missing
    virtual QCoro::Task<> remove(QString path) = 0;             // not-found when missing
    virtual QCoro::Task<> removeByUrl(QString downloadUrl) = 0; // invalid-argument for a foreign URL
    virtual QCoro::Task<QStringList> list(QString prefix) = 0;  // every object path under the prefix
};

} // namespace orvella::cloud
