/*
 * Queues video jobs from events and works through them one at a time: compress, upload, then a
 * status that hands the document to the backend. handleEvent() queues, processNext() starts a job
 * when none runs, and runJob() wraps process() so that success and failure share one ending, which
 * calls processNext() again. Upload progress starts document writes that are kept in
 * m_progressWrites and awaited before the final status. The service can be destroyed while a
 * coroutine waits, so members are used after a wait only once a Guard has been checked.
 */
#include "BackgroundVideoService.h"

#include "cloud/DocumentStore.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"

#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <cmath>
#include <stdexcept>

namespace orvella::features::chat {

namespace field = model::field;
namespace collection = model::collection;
namespace videoStatus = model::videoStatus;
using core::async::Guard;

namespace {

const QString chatType = QStringLiteral("chat");
const QString galleryType = QStringLiteral("gallery");
const QString classVideoType = QStringLiteral("class_video");

void log(const QString &text)
{
    core::log::line(text);
}

std::runtime_error failure(const QString &message)
{
    return std::runtime_error(message.toStdString());
}

// Whole minutes are printed as minutes and everything else as milliseconds: 900000 ms gives "15
// minutes", 90000 ms gives "90000 ms".
QString describeLimit(std::chrono::milliseconds limit)
{
    if (limit.count() % 60'000 == 0)
        return QStringLiteral("%1 minutes").arg(limit.count() / 60'000);
    return QStringLiteral("%1 ms").arg(limit.count());
}

std::function<qint64()> steadyClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

} // namespace

// An absent key gives an empty string, not an error. The ids matter only once target() builds a
// path, and the file paths once process() picks one.
VideoJob VideoJob::fromMap(const QString &jobType, const QVariantMap &data)
{
    const auto text = [&data](const QString &key) { return data.value(key).toString(); };
    VideoJob job;
    job.jobType = jobType;
    job.localVideoPath = text(videoJobKey::localVideoPath);
    job.persistedLocalPath = text(videoJobKey::persistedLocalPath);
    job.storagePath = text(videoJobKey::storagePath);
    job.chatRoomId = text(videoJobKey::chatRoomId);
    job.messageId = text(videoJobKey::messageId);
    job.albumId = text(videoJobKey::albumId);
    job.mediaId = text(videoJobKey::mediaId);
    job.videoId = text(videoJobKey::videoId);
    return job;
}

std::optional<cloud::DocumentPath> VideoJob::target() const
{
    // Missing ids make an invalid path, which fails the job like any other bad input.
    if (jobType == chatType)
        return cloud::DocumentPath::fromSegments(
            {collection::chatRooms, chatRoomId, collection::messages, messageId});
    if (jobType == galleryType)
        return cloud::DocumentPath::fromSegments(
            {collection::galleries, albumId, collection::media, mediaId});
    if (jobType == classVideoType)
        return cloud::DocumentPath::fromSegments({collection::classVideos, videoId});
    return std::nullopt;
}

bool ProgressThrottle::take(double fraction, qint64 nowMs)
{
    // A report is dropped only when all of these conditions hold. With 500 ms and 0.05, after 0.10
    // was taken at 1000 ms, 0.12 at 1400 ms is dropped, while 0.17 at 1400 ms or 0.12 at 1501 ms
    // is taken. The absolute difference also lets a new job through when the fraction falls from
    // 1.0 back to 0.0.
    if (m_lastMs && nowMs - *m_lastMs <= m_interval.count() &&
        std::abs(fraction - m_lastFraction) <= m_step && fraction < 1.0)
        return false;
    // Only a taken report moves the reference point, so small steps add up until they pass the
    // step or the interval.
    m_lastMs = nowMs;
    m_lastFraction = fraction;
    return true;
}

// m_throttle reads m_options and not the moved-from parameter, which works only because m_options
// is declared before it in the class.
BackgroundVideoService::BackgroundVideoService(cloud::DocumentStore &documents, cloud::ObjectStorage &storage,
                                               VideoCompressor &compressor, ThumbnailMaker &thumbnails,
                                               Options options, QObject *parent)
    : QObject(parent), m_documents(documents), m_storage(storage), m_compressor(compressor),
      m_thumbnails(thumbnails), m_options(std::move(options)),
      m_throttle(m_options.progressInterval, m_options.progressStep)
{
    if (!m_options.monotonicMs)
        m_options.monotonicMs = steadyClock();
}

BackgroundVideoService::~BackgroundVideoService() = default;

void BackgroundVideoService::start()
{
    // m_started stays true after a stop, so a stopped service cannot be started again.
    if (m_started)
        return;
    m_started = true;
    log(QStringLiteral("Unified Background Service Started"));
    log(QStringLiteral("Background Isolate Started."));
}

void BackgroundVideoService::handleEvent(const QString &event, const std::optional<QVariantMap> &data)
{
    if (event == stopEvent) {
        stopService();
        return;
    }
    if (!isRunning()) {
        log(QStringLiteral("[BG_SERVICE] Service not running; event %1 ignored.").arg(event));
        return;
    }
    QString jobType;
    if (event == chatEvent) {
        jobType = chatType;
        log(QStringLiteral("[BG_SERVICE] Chat video job received."));
    } else if (event == galleryEvent) {
        jobType = galleryType;
        log(QStringLiteral("[BG_SERVICE] Gallery video job received."));
    } else if (event == classVideoEvent) {
        jobType = classVideoType;
        log(QStringLiteral("[BG_SERVICE] Class video job received."));
    } else {
        return;
    }
    if (!data)
        return;
    m_queue.push_back(VideoJob::fromMap(jobType, *data));
    processNext();
}

void BackgroundVideoService::stopService()
{
    if (!m_started || m_stopping)
        return;
    m_stopping = true;
    const auto dropped = m_queue.size();
    m_queue.clear();
    log(QStringLiteral("[BG_SERVICE] Stopping the service; %1 queued job(s) dropped.").arg(dropped));
    // With a job under way, processNext() emits `stopped` after that job has ended. Otherwise the
    // signal waits for the event loop, so a caller can still connect to it after this call.
    if (!m_processing)
        QTimer::singleShot(0, this, &BackgroundVideoService::stopped);
}

QCoro::Task<> BackgroundVideoService::waitUntilIdle()
{
    // `idle` is emitted only when a job has ended and the queue is empty, so waiting for it on a
    // service that is already idle would hang.
    if (!m_processing && m_queue.empty())
        co_return;
    co_await qCoro(this, &BackgroundVideoService::idle);
}

void BackgroundVideoService::processNext()
{
    if (m_processing)
        return;
    if (m_queue.empty()) {
        Q_EMIT idle();
        if (m_stopping)
            Q_EMIT stopped();
        return;
    }
    // A QCoro task starts running as soon as it is called, so runJob() may even finish before
    // startDetached() returns. Setting the flag after that would leave it true with no job
    // running.
    m_processing = true;
    VideoJob job = std::move(m_queue.front());
    m_queue.pop_front();
    log(QStringLiteral("Starting job of type: %1. Queue length is now: %2")
            .arg(job.jobType)
            .arg(m_queue.size()));
    core::async::startDetached(runJob(std::move(job)), QStringLiteral("BackgroundVideoService"));
}

// Brings one job to its end: process() does the stages, then this records a failure, deletes the
// compressed file, reports the result and starts the next job. `compressed` lives here and not in
// process(), so that the file can still be deleted when a later stage throws.
QCoro::Task<> BackgroundVideoService::runJob(VideoJob job)
{
    const Guard guard(this);
    std::optional<QString> compressed;
    QString error;
    try {
        auto processing = process(job, compressed);
        co_await std::move(processing);
    } catch (...) {
        // C++ allows no co_await inside a catch block, so the error is kept as text and written to
        // the document further down.
        error = core::async::describe(std::current_exception());
    }
    if (!guard) {
        // The upload has ended either way, so the file can go.
        if (compressed)
            QFile::remove(*compressed);
        co_return;
    }
    // Progress still on its way must not land after the final status, nor after the job.
    auto settling = settleProgressWrites();
    // process() settles these writes itself before its last status; this wait matters when it
    // threw earlier, for example during the upload.
    co_await std::move(settling);
    if (!guard)
        co_return;
    // What jobFinished reports: "processing" after success, "error" after a failure, and an empty
    // string when writing the error threw as well.
    QString status = videoStatus::processing;
    if (!error.isNull()) {
        status = videoStatus::error;
        log(QStringLiteral("[BG_SERVICE] 🔴 ERROR processing %1 video: %2").arg(job.jobType, error));
        try {
            auto writing =
                updateStatus(job, videoStatus::error, QStringLiteral("Failed to process video: ") + error);
            co_await std::move(writing);
        } catch (...) {
            status.clear();
            log(QStringLiteral("[BG_SERVICE] Could not record the error of the %1 job: %2")
                    .arg(job.jobType, core::async::describe(std::current_exception())));
        }
        if (!guard)
            co_return;
    }
    // Every upload has ended by now (a timed-out one was cancelled and waited for), so nothing
    // reads the file any more.
    if (compressed && QFile::exists(*compressed) && !QFile::remove(*compressed))
        log(QStringLiteral("[BG_SERVICE] Could not delete the compressed file %1").arg(*compressed));
    QString targetPath;
    try {
        if (const auto target = job.target())
            targetPath = target->toString();
    } catch (...) {
    }
    // Cleared before the signal, so a slot that sends a new event can start its job at once; the
    // processNext() below then returns if that job is still running. The guard is checked in
    // between because a slot may delete the service.
    m_processing = false;
    Q_EMIT jobFinished(job.jobType, targetPath, status);
    if (guard)
        processNext();
}

QCoro::Task<> BackgroundVideoService::process(VideoJob job, std::optional<QString> &compressed)
{
    const Guard guard(this);
    const QString path = !job.localVideoPath.isEmpty() ? job.localVideoPath : job.persistedLocalPath;
    if (path.isEmpty())
        throw failure(QStringLiteral("Local video path is missing."));

    auto compressing = updateStatus(job, videoStatus::compressing);
    co_await std::move(compressing);
    if (!guard)
        co_return;

    VideoCompressionRequest request;
    request.path = path;
    request.qualityPreset = 6;
    request.deleteSource = false;
    request.frameRate = 30;
    auto compression = m_compressor.compress(request);
    // Stored in runJob()'s variable before the guard is checked, so runJob() can delete the file
    // even if the service went away during compression.
    compressed = co_await std::move(compression);
    if (!guard)
        co_return;
    if (!compressed)
        throw failure(QStringLiteral("Video compression returned a null file."));
    log(QStringLiteral("[BG_SERVICE] Compression complete for %1: %2").arg(job.jobType, *compressed));

    auto uploading = updateStatus(job, videoStatus::uploading);
    co_await std::move(uploading);
    if (!guard)
        co_return;
    auto transfer = upload(job, *compressed);
    co_await std::move(transfer);
    if (!guard)
        co_return;
    log(QStringLiteral("[BG_SERVICE] Upload complete for %1").arg(job.jobType));

    auto settling = settleProgressWrites();
    co_await std::move(settling);
    if (!guard)
        co_return;
    auto handingOff = updateStatus(job, videoStatus::processing);
    co_await std::move(handingOff);
    if (!guard)
        co_return;
    log(QStringLiteral("[BG_SERVICE] Handing off to Cloud Function. Task complete for: %1").arg(job.jobType));
}

// Uploads the file within the time limit. When the limit passes, the timer only requests
// cancellation; the coroutine still waits for the transfer to end, because runJob() deletes the
// file afterwards. Both references must stay valid until this task ends, which they do while
// process() and runJob() await it.
QCoro::Task<> BackgroundVideoService::upload(const VideoJob &job, const QString &file)
{
    // The storage outlives the service; a late upload is removed even if the service went meanwhile.
    cloud::ObjectStorage &storage = m_storage;
    const std::chrono::milliseconds limit = m_options.uploadLimit;
    cloud::UploadCancellation cancellation;
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    // timedOut can be captured by reference because the timer is declared after it in the same
    // coroutine and so is destroyed first.
    QObject::connect(&timer, &QTimer::timeout, &timer, [&timedOut, cancellation]() mutable {
        timedOut = true;
        cancellation.cancel();
    });
    timer.start(limit);

    std::exception_ptr error;
    try {
        // The transfer can outlive the service, so its callback holds a QPointer and its own copy
        // of the job; reports that come after the service is gone are dropped.
        QPointer<BackgroundVideoService> self(this);
        auto transfer = storage.putFileCancellable(
            job.storagePath, file, QStringLiteral("video/mp4"),
            [self, job](const cloud::TransferProgress &progress) {
                if (self)
                    self->updateProgress(job, progress);
            },
            cancellation);
        co_await std::move(transfer);
    } catch (...) {
        error = std::current_exception();
    }
    timer.stop();
    // Once the limit has passed, the job fails with the message about the limit, whether the
    // transfer threw or completed. An error caused by the cancellation itself is not passed on.
    if (timedOut) {
        if (!error) {
            // It finished as it was being cancelled: the object must not outlive the failed job,
            // or the backend would still make a video of it.
            try {
                auto removal = storage.remove(job.storagePath);
                co_await std::move(removal);
            } catch (...) {
                log(QStringLiteral("[BG_SERVICE] Could not remove the late upload %1: %2")
                        .arg(job.storagePath, core::async::describe(std::current_exception())));
            }
        }
        throw failure(QStringLiteral("The upload did not finish within %1.").arg(describeLimit(limit)));
    }
    if (error)
        std::rethrow_exception(error);
}

// Writes a stage to the job's document, together with the extra fields of chat jobs, in one
// update: the thumbnail path with "compressing", the storage path and file name with "processing".
// A thumbnail that cannot be made throws before the update, so the job fails before its video is
// compressed.
QCoro::Task<> BackgroundVideoService::updateStatus(const VideoJob &job, const QString &status,
                                                   const QString &error)
{
    const std::optional<cloud::DocumentPath> target = job.target();
    if (!target) {
        log(QStringLiteral("Unknown job type for status update: %1").arg(job.jobType));
        co_return;
    }
    const Guard guard(this);
    cloud::ValueMap fields{{field::status, status}};
    if (!error.isEmpty())
        fields.insert(field::errorMessage, error);
    if (job.jobType == chatType && status == videoStatus::compressing) {
        ThumbnailRequest request;
        request.videoPath = job.persistedLocalPath;
        request.timeMs = 0;
        request.quality = 50;
        request.maxHeight = 0;
        auto making = m_thumbnails.makeThumbnail(request);
        const QString thumbnail = co_await std::move(making);
        if (!guard)
            co_return;
        fields.insert(field::localThumbnailPath, thumbnail);
    }
    if (job.jobType == chatType && status == videoStatus::processing) {
        fields.insert(field::storagePath, job.storagePath);
        fields.insert(field::fileName, job.persistedLocalPath.section(QLatin1Char('/'), -1));
    }
    auto writing = m_documents.update(*target, std::move(fields));
    co_await std::move(writing);
}

void BackgroundVideoService::updateProgress(const VideoJob &job, const cloud::TransferProgress &progress)
{
    std::optional<cloud::DocumentPath> target;
    // An exception would escape into the storage's progress callback, so a path that cannot be
    // built counts as no target.
    try {
        target = job.target();
    } catch (...) {
    }
    if (!target) {
        log(QStringLiteral("Unknown job type for progress update: %1").arg(job.jobType));
        return;
    }
    // A total below 1 counts as no progress, which also avoids a division by zero; 3 of 12 bytes
    // give 0.25.
    const double fraction =
        progress.totalBytes < 1 ? 0.0 : double(progress.bytesTransferred) / double(progress.totalBytes);
    if (!m_throttle.take(fraction, m_options.monotonicMs()))
        return;
    m_progressWrites.push_back(writeProgress(*target, progress.bytesTransferred, progress.totalBytes));
}

// Takes the path by value because updateProgress() returns while the write is still under way.
// Failures end here, so awaiting the stored tasks throws none of them.
QCoro::Task<> BackgroundVideoService::writeProgress(cloud::DocumentPath target, qint64 transferred,
                                                    qint64 total)
{
    try {
        auto writing = m_documents.update(target, {{field::bytesTransferred, std::int64_t(transferred)},
                                                   {field::totalBytes, std::int64_t(total)}});
        co_await std::move(writing);
    } catch (...) {
        // A missed progress report is no reason to fail the upload.
        log(QStringLiteral("[BG_SERVICE] Progress update failed: %1")
                .arg(core::async::describe(std::current_exception())));
    }
}

QCoro::Task<> BackgroundVideoService::settleProgressWrites()
{
    const Guard guard(this);
    while (guard && !m_progressWrites.empty()) {
        // The list is taken over before the wait, because updateProgress() may append to
        // m_progressWrites meanwhile and that would break the iteration. The outer loop then picks
        // up whatever was added.
        std::vector<QCoro::Task<>> writes = std::exchange(m_progressWrites, {});
        for (QCoro::Task<> &write : writes)
            co_await std::move(write);
    }
}

} // namespace orvella::features::chat
