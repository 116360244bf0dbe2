#include "ObjectStorage.h"

#include "CloudError.h"

namespace orvella::cloud {

QCoro::Task<> ObjectStorage::putFileCancellable(QString path, QString localFileName, QString contentType,
                                                ProgressHandler onProgress, UploadCancellation cancellation)
{
    auto upload = putFile(path, std::move(localFileName), std::move(contentType), std::move(onProgress));
    co_await std::move(upload);
    if (!cancellation.isCancelled())
        co_return;
    // Finished after all: what was asked to stop must not stay as an object.
    auto removal = remove(path);
    co_await std::move(removal);
    throw CloudError(ErrorCode::Cancelled, QStringLiteral("The upload was cancelled."));
}

} // namespace orvella::cloud
