#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>

namespace orvella::cloud {

struct TransferProgress {
    qint64 bytesTransferred = 0;
    qint64 totalBytes = 0;
};
using ProgressHandler = std::function<void(const TransferProgress &)>;

// File storage (Cloud Storage for Firebase). Object paths are "/"-separated, like
// "school_uploads/ABC/photo.jpg"; a path that could leave its bucket is invalid-argument.
class ObjectStorage {
public:
    virtual ~ObjectStorage() = default;

    virtual QCoro::Task<> putData(QString path, QByteArray data, QString contentType,
                                  ProgressHandler onProgress) = 0;
    virtual QCoro::Task<> putFile(QString path, QString localFileName, QString contentType,
                                  ProgressHandler onProgress) = 0;
    virtual QCoro::Task<QString> downloadUrl(QString path) = 0; // not-found when missing
    virtual QCoro::Task<QByteArray> getData(QString path) = 0;  // not-found when missing
    virtual QCoro::Task<> remove(QString path) = 0;             // not-found when missing
    virtual QCoro::Task<> removeByUrl(QString downloadUrl) = 0; // invalid-argument for a foreign URL
    virtual QCoro::Task<QStringList> list(QString prefix) = 0;  // every object path under the prefix
};

} // namespace orvella::cloud
