#pragma once

#include "VideoTools.h"
#include "cloud/ObjectStorage.h"
#include "cloud/Path.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace orvella::cloud {
class DocumentStore;
}

namespace orvella::features::chat {

// The keys of a job's event data.
namespace videoJobKey {
inline const QString localVideoPath = QStringLiteral("localVideoPath");
inline const QString persistedLocalPath = QStringLiteral("persistedLocalPath");
inline const QString storagePath = QStringLiteral("storagePath");
inline const QString chatRoomId = QStringLiteral("chatRoomId");
inline const QString messageId = QStringLiteral("messageId");
inline const QString albumId = QStringLiteral("albumId");
inline const QString mediaId = QStringLiteral("mediaId");
inline const QString videoId = QStringLiteral("videoId");
} // namespace videoJobKey

// One video to compress and upload, as the other clients send it, with its kind set from the event.
struct VideoJob {
    QString jobType; // "chat", "gallery" or "class_video"
    QString localVideoPath;
    QString persistedLocalPath;
    QString storagePath;
    QString chatRoomId, messageId; // chat
    QString albumId, mediaId;      // gallery
    QString videoId;               // class_video

    static VideoJob fromMap(const QString &jobType, const QVariantMap &data);
    // The document whose status the job writes, or none for an unknown kind.
    std::optional<cloud::DocumentPath> target() const;
};

// Decides which upload progress reports are written: at most one every interval, unless the
// fraction moved by more than the step or reached the end. Shared by all jobs, like the service.
class ProgressThrottle {
public:
    ProgressThrottle(std::chrono::milliseconds interval, double step) : m_interval(interval), m_step(step) {}
    // True when a report at `nowMs` (a monotonic time) should be written; remembers it if so.
    bool take(double fraction, qint64 nowMs);

private:
    std::chrono::milliseconds m_interval;
    double m_step;
    std::optional<qint64> m_lastMs;
    double m_lastFraction = 0.0;
};

// Compresses, uploads and hands over the videos that the platform's other clients send, one at a
// time in the order they arrive, recording every stage in the job's target document, where the
// backend functions take over ("processing"). The desktop application does not start it; tools and
// mobile start-ups feed it events. The store, storage and tools must outlive it.
class BackgroundVideoService : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds uploadLimit = std::chrono::minutes(15);
        std::chrono::milliseconds progressInterval = std::chrono::milliseconds(500);
        double progressStep = 0.05;
        std::function<qint64()> monotonicMs; // defaults to a steady clock
    };

    static inline const QString chatEvent = QStringLiteral("startVideoProcessing");
    static inline const QString galleryEvent = QStringLiteral("startVideoProcessingForGallery");
    static inline const QString classVideoEvent = QStringLiteral("startVideoProcessingForClassVideo");
    static inline const QString stopEvent = QStringLiteral("stopService");

    BackgroundVideoService(cloud::DocumentStore &documents, cloud::ObjectStorage &storage,
                           VideoCompressor &compressor, ThumbnailMaker &thumbnails, Options options,
                           QObject *parent = nullptr);
    ~BackgroundVideoService() override;

    // Begins taking events.
    void start();
    // What the background facility delivers. Events without data are ignored, as is anything after
    // the service stopped.
    void handleEvent(const QString &event, const std::optional<QVariantMap> &data);
    // Takes no further events and drops the queued jobs; a job under way still ends with its
    // status and clean-up, then `stopped` is emitted.
    void stopService();

    bool isProcessing() const { return m_processing; }
    bool isRunning() const { return m_started && !m_stopping; }
    qsizetype queueLength() const { return qsizetype(m_queue.size()); }
    // Finishes when no job runs and none waits.
    QCoro::Task<> waitUntilIdle();

Q_SIGNALS:
    void jobFinished(const QString &jobType, const QString &targetPath, const QString &status);
    void idle();
    void stopped();

private:
    void processNext();
    QCoro::Task<> runJob(VideoJob job);
    QCoro::Task<> process(VideoJob job, std::optional<QString> &compressed);
    QCoro::Task<> upload(const VideoJob &job, const QString &file);
    QCoro::Task<> updateStatus(const VideoJob &job, const QString &status, const QString &error = {});
    void updateProgress(const VideoJob &job, const cloud::TransferProgress &progress);
    QCoro::Task<> writeProgress(cloud::DocumentPath target, qint64 transferred, qint64 total);
    QCoro::Task<> settleProgressWrites();

    cloud::DocumentStore &m_documents;
    cloud::ObjectStorage &m_storage;
    VideoCompressor &m_compressor;
    ThumbnailMaker &m_thumbnails;
    Options m_options;
    ProgressThrottle m_throttle;
    std::deque<VideoJob> m_queue;
    bool m_processing = false;
    bool m_started = false;
    bool m_stopping = false;
    std::vector<QCoro::Task<>> m_progressWrites; // under way; a job ends only once they landed
};

} // namespace orvella::features::chat
