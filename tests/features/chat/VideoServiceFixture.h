/*
 * Sets up a local backend and a video job service whose tools are replaced by fakes. The service
 * writes documents and uploads through two wrappers that add to one event list, so the order of
 * status writes, progress writes and upload ends can be compared. The helpers bypass the wrappers
 * and use the backend directly, so preparing and reading data leaves no entries. The scripted
 * upload also moves the clock that the service reads. SetUp builds from the backend outwards, and
 * TearDown takes the parts down in the opposite direction.
 */
#pragma once

#include "cloud/CloudError.h"
#include "cloud/ForwardingDocumentStore.h"
#include "cloud/local/LocalServices.h"
#include "core/model/DataModel.h"
#include "features/chat/BackgroundVideoService.h"
#include "support/Await.h"
#include "support/LetAnswersLand.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace orvella::features::chat::test {

using namespace orvella::cloud;
namespace m = orvella::model;

// Passes writes on to the real store and notes, in the shared event list, every status and
// progress write: "status PATH STATUS" and "progress PATH BYTES".
class RecordingStore final : public ForwardingDocumentStore {
public:
    // Both references must outlive the store: the inner store belongs to the fixture's services,
    // the list to the fixture itself.
    RecordingStore(DocumentStore &inner, QStringList &events)
        : ForwardingDocumentStore(inner), m_events(events)
    {
    }
    QCoro::Task<> commit(WriteBatch batch) override
    {
        // Noted before the write is passed on, so a write that the inner store refuses is listed
        // too. The batch is moved away below and has to be read first.
        for (const Write &write : batch.writes()) {
            if (write.data.contains(m::field::status))
                m_events << QStringLiteral("status %1 %2")
                                .arg(write.path.toString(), write.data.value(m::field::status).toString());
            if (write.data.contains(QStringLiteral("bytesTransferred")))
                m_events << QStringLiteral("progress %1 %2")
                                .arg(write.path.toString())
                                .arg(write.data.value(QStringLiteral("bytesTransferred")).toInteger());
        }
        auto committing = inner().commit(std::move(batch));
        co_await std::move(committing);
    }

private:
    QStringList &m_events;
};

// Copies the source into a new file, after a delay; or, for the next call only, fails or returns
// nothing.
class FakeCompressor final : public VideoCompressor {
public:
    enum class Mode { Copy, Fail, Null };
    explicit FakeCompressor(QString folder) : m_folder(std::move(folder)) {}

    QCoro::Task<std::optional<QString>> compress(VideoCompressionRequest request) override
    {
        requests.append(request);
        // The highest number of calls under way at once; it stays at 1 as long as the service runs
        // its jobs one by one.
        maxRunning = std::max(maxRunning, ++running);
        // Taken before the delay, so a mode set while this call waits applies to the following
        // one.
        const Mode now = std::exchange(mode, Mode::Copy);
        co_await QCoro::sleepFor(delay);
        // Counted down before the failing exits, so a failed call does not remain counted as
        // running.
        --running;
        if (now == Mode::Fail)
            throw std::runtime_error("encoder crashed");
        if (now == Mode::Null)
            co_return std::nullopt;
        QFile source(request.path);
        if (!source.open(QIODevice::ReadOnly))
            throw std::runtime_error("no source");
        // The number counts requests, failed ones included, so names may skip: a failed first call
        // makes the next file compressed-2.mp4. It is read after the delay and fits this call only
        // while calls do not overlap.
        const QString output = QStringLiteral("%1/compressed-%2.mp4").arg(m_folder).arg(requests.size());
        QFile target(output);
        if (!target.open(QIODevice::WriteOnly))
            throw std::runtime_error("no target");
        target.write("compressed " + source.readAll());
        outputs.append(output);
        co_return output;
    }

    Mode mode = Mode::Copy;
    std::chrono::milliseconds delay{0};
    QList<VideoCompressionRequest> requests;
    QStringList outputs;
    int running = 0;
    int maxRunning = 0;

private:
    QString m_folder;
};

// Writes a small file for each request and finishes without suspending, so a thumbnail costs the
// job no extra turn of the event loop.
class FakeThumbnails final : public ThumbnailMaker {
public:
    explicit FakeThumbnails(QString folder) : m_folder(std::move(folder)) {}
    QCoro::Task<QString> makeThumbnail(ThumbnailRequest request) override
    {
        requests.append(request);
        const QString output = QStringLiteral("%1/thumbnail-%2.webp").arg(m_folder).arg(requests.size());
        QFile file(output);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("no thumbnail");
        file.write("webp");
        co_return output;
    }
    QList<ThumbnailRequest> requests;

private:
    QString m_folder;
};

// The real local storage, except for the cancellable upload, which can report scripted progress
// (moving the test's clock), hang until cancelled, or even finish after being cancelled.
class ScriptedStorage final : public ObjectStorage {
public:
    enum class Upload { Real, Hang, FinishAfterCancel };
    ScriptedStorage(ObjectStorage &inner, QStringList &events, qint64 &clockMs)
        : m_inner(inner), m_events(events), m_clockMs(clockMs)
    {
    }

    QCoro::Task<> putFileCancellable(QString path, QString file, QString type, ProgressHandler onProgress,
                                     UploadCancellation cancellation) override
    {
        // The clock moves before each report, so the first one comes one step after the start. The
        // loop does not suspend, so the service receives the whole script in one go.
        for (const TransferProgress &report : progressScript) {
            m_clockMs += progressStepMs;
            onProgress(report);
        }
        if (upload != Upload::Real) {
            // Polls every 5 ms and has no end of its own: if the service never cancelled, the test
            // would hang here.
            while (!cancellation.isCancelled())
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            if (upload == Upload::Hang) {
                // Noted at the last moment the upload could still need its file, which shows
                // whether the service deleted it too early.
                sourcePresentAtEnd = QFile::exists(file);
                m_events << QStringLiteral("upload ended");
                throw CloudError(ErrorCode::Cancelled, QStringLiteral("The upload was cancelled."));
            }
        }
        // Reached by a real upload and by one that finishes although cancelled. The inner storage
        // gets no progress handler, so the reports come from the script alone.
        auto putting = m_inner.putFile(path, file, type, {});
        co_await std::move(putting);
        sourcePresentAtEnd = QFile::exists(file);
        m_events << QStringLiteral("upload ended");
    }

    // From here on the calls go straight to the real storage, so a removal by the service really
    // deletes the object.
    QCoro::Task<> putData(QString p, QByteArray d, QString t, ProgressHandler h) override
    {
        return m_inner.putData(p, d, t, h);
    }
    QCoro::Task<> putFile(QString p, QString f, QString t, ProgressHandler h) override
    {
        return m_inner.putFile(p, f, t, h);
    }
    QCoro::Task<QString> downloadUrl(QString p) override { return m_inner.downloadUrl(p); }
    QCoro::Task<QByteArray> getData(QString p) override { return m_inner.getData(p); }
    QCoro::Task<> remove(QString p) override { return m_inner.remove(p); }
    QCoro::Task<> removeByUrl(QString u) override { return m_inner.removeByUrl(u); }
    QCoro::Task<QStringList> list(QString p) override { return m_inner.list(p); }

    Upload upload = Upload::Real;
    QList<TransferProgress> progressScript;
    qint64 progressStepMs = 0;
    std::optional<bool> sourcePresentAtEnd;

private:
    ObjectStorage &m_inner;
    QStringList &m_events;
    qint64 &m_clockMs;
};

// The local backend in a fresh folder, the service on it with fake tools, and helpers for jobs.
class VideoServiceTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        local::LocalServicesOptions options;
        options.dataFolder = m_dir.filePath(QStringLiteral("data"));
        m_services = local::openLocalServices(std::move(options));
        m_store = std::make_unique<RecordingStore>(*m_services.documents, events);
        m_storage = std::make_unique<ScriptedStorage>(*m_services.storage, events, clockMs);
        m_compressor = std::make_unique<FakeCompressor>(m_dir.path());
        m_thumbnails = std::make_unique<FakeThumbnails>(m_dir.path());
        makeService({});
    }
    void TearDown() override
    {
        // The service goes first because it was built on the two wrappers, and these go before the
        // backend they refer to.
        orvella::test::letAnswersLand();
        service.reset();
        m_storage.reset();
        m_store.reset();
        m_services = {};
    }

    void makeService(BackgroundVideoService::Options options)
    {
        // Replaces a clock set by the caller. Time then passes for the service only when a test or
        // the scripted upload moves clockMs.
        options.monotonicMs = [this] { return clockMs; };
        service = std::make_unique<BackgroundVideoService>(*m_store, *m_storage, *m_compressor, *m_thumbnails,
                                                           std::move(options));
        service->start();
    }

    // A target document as the other clients leave it before they send the job.
    DocumentPath target(const QString &path)
    {
        const DocumentPath document = DocumentPath::parse(path);
        // The document has no status yet, so a status found later was written by the service.
        await(m_services.documents->set(document, {{QStringLiteral("type"), QStringLiteral("video")}}));
        return document;
    }
    QString video(const QString &name)
    {
        const QString file = m_dir.filePath(name);
        QFile f(file);
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("video " + name.toUtf8());
        return file;
    }
    QVariantMap chatJob(const QString &room, const QString &message, const QString &videoFile)
    {
        // Both path keys name the same file; a test that needs them to differ changes the map.
        return {{QStringLiteral("chatRoomId"), room},
                {QStringLiteral("messageId"), message},
                {QStringLiteral("localVideoPath"), videoFile},
                {QStringLiteral("persistedLocalPath"), videoFile},
                {QStringLiteral("storagePath"), QStringLiteral("chat_videos/%1/%2.mp4").arg(room, message)}};
    }
    void runUntilIdle() { await(service->waitUntilIdle()); }

    DocumentSnapshot get(const DocumentPath &path) { return await(m_services.documents->getDocument(path)); }
    QStringList statuses(const DocumentPath &path) const
    {
        QStringList out;
        // The trailing space keeps a path from matching a longer one that begins with it, such as
        // M1 and M10.
        const QString prefix = QStringLiteral("status %1 ").arg(path.toString());
        for (const QString &event : events)
            if (event.startsWith(prefix))
                out << event.mid(prefix.size());
        return out;
    }
    std::optional<QByteArray> object(const QString &path)
    {
        try {
            return await(m_services.storage->getData(path));
        } catch (const CloudError &) {
            // Any cloud error counts as no object, not just a missing one.
            return std::nullopt;
        }
    }

    // Declared first and so destroyed last, when nothing uses files in the folder any more.
    QTemporaryDir m_dir;
    QStringList events;
    qint64 clockMs = 1'000'000;
    CloudServices m_services;
    std::unique_ptr<RecordingStore> m_store;
    std::unique_ptr<ScriptedStorage> m_storage;
    std::unique_ptr<FakeCompressor> m_compressor;
    std::unique_ptr<FakeThumbnails> m_thumbnails;
    std::unique_ptr<BackgroundVideoService> service;
};

} // namespace orvella::features::chat::test
