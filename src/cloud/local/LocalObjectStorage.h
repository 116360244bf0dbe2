#pragma once

#include "cloud/ObjectStorage.h"

#include <QSet>
#include <QString>
#include <memory>

namespace orvella::cloud::local {

class SerialWorker;

struct LocalStorageOptions {
    QString dataFolder;            // objects live in its "storage" folder, created when missing
    qint64 chunkSize = 256 * 1024; // bytes per write step and per progress report
};

// File storage of the local backend: one file per object under the data folder's storage folder.
// File work runs on a worker thread; uploads go in chunks, each one reported on the caller's
// thread, and land atomically (QSaveFile). Paths that are not plain relative paths, or that
// resolve outside the storage folder (through a symbolic link too), are invalid-argument.
class LocalObjectStorage final : public ObjectStorage {
public:
    static std::unique_ptr<LocalObjectStorage> open(LocalStorageOptions options);
    ~LocalObjectStorage() override;

    static QString folderName() { return QStringLiteral("storage"); }
    QString rootFolder() const { return m_root; } // canonical

    QCoro::Task<> putData(QString path, QByteArray data, QString contentType,
                          ProgressHandler onProgress) override;
    QCoro::Task<> putFile(QString path, QString localFileName, QString contentType,
                          ProgressHandler onProgress) override;
    // Stops before the next chunk once cancelled, dropping the unfinished object.
    QCoro::Task<> putFileCancellable(QString path, QString localFileName, QString contentType,
                                     ProgressHandler onProgress, UploadCancellation cancellation) override;
    QCoro::Task<QString> downloadUrl(QString path) override;
    QCoro::Task<QByteArray> getData(QString path) override;
    QCoro::Task<> remove(QString path) override;
    QCoro::Task<> removeByUrl(QString downloadUrl) override;
    QCoro::Task<QStringList> list(QString prefix) override;

private:
    struct Upload;
    LocalObjectStorage(QString root, qint64 chunkSize);
    QCoro::Task<> upload(QString path, std::shared_ptr<Upload> upload, ProgressHandler onProgress);

    QString m_root;
    qint64 m_chunkSize;
    // Shared with running coroutines, which must not touch `this` after they resumed.
    std::shared_ptr<SerialWorker> m_worker;
    // Targets of uploads under way, touched on the worker thread only: their temporary files are
    // not objects yet.
    std::shared_ptr<QSet<QString>> m_inFlight = std::make_shared<QSet<QString>>();
};

} // namespace orvella::cloud::local
